// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/harness.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "pc/clock.h"
#include "pc/random.h"
#include "pc/trace.h"
#include "program/command_line.h"
#include "program/script.h"

// Starts and stops the headless platform for the suites, searches the log of drawn texts, and runs
// the program as a child process. startHeadless comes first: it starts the platform, turns the
// trace on and seeds the generator, and findText, countText and drawnAs then read what has been
// traced. Texts are given in UTF-8 and converted to code page 437 before comparing, as the log
// holds them in that form. runGameProcess uses none of this state and reaches its child through
// files, the command line and a pipe.
void startHeadless(const std::string& script, uint32_t seed, bool graphics) {
    PlatformOptions options;
    options.headless = true;
    options.dataDir = SIRVETU_DATA_DIR;
    // scratchDir empties the folder, so a second start within one test finds no saved games of the
    // first.
    options.saveDir = scratchDir("save");
    options.shotsDir = SIRVETU_BINARY_DIR "/test-shots";
    std::filesystem::create_directories(options.shotsDir);
    options.script = script;
    options.scriptName = "test script";
    std::string error;
    // A test without a backend would wait for input forever: stop it here.
    if (!startPlatform(options, error)) {
        ADD_FAILURE() << error;
        throw std::runtime_error("the headless platform did not start: " + error);
    }
    keepTrace(true);
    seedRandom(seed);
    if (graphics) {
        ASSERT_TRUE(initGraph(error)) << error;
    }
}

void stopHeadless() {
    stopPlatform();
}

void queueScript(const std::string& script) {
    std::string error;
    // The overload with three arguments is the program's own, so this is no recursion.
    ASSERT_TRUE(queueScript(script, "test script", error)) << error;
}

uint64_t virtualMs() {
    return elapsedMilliseconds();
}

const TextEvent* findText(const std::string& utf8) {
    const std::string wanted = cp437(utf8);
    const auto& log = textLog();
    // Newest first, so a text drawn several times is judged by its last drawing.
    for (auto it = log.rbegin(); it != log.rend(); ++it)
        if (it->text == wanted) return &*it;
    return nullptr;
}

int countText(const std::string& utf8) {
    const std::string wanted = cp437(utf8);
    int n = 0;
    for (const auto& e : textLog()) n += e.text == wanted;
    return n;
}

::testing::AssertionResult drawnAs(const std::string& utf8, const TextLook& look) {
    const TextEvent* e = findText(utf8);
    if (!e) return ::testing::AssertionFailure() << "\"" << utf8 << "\" was never drawn";
    const struct {
        const char* name;
        int wanted, drawn;
    } fields[] = {{"x", look.x, e->x},
                  {"y", look.y, e->y},
                  {"colour", look.colour, e->colour},
                  {"size", look.size, e->size},
                  {"justification", look.horiz, e->horiz}};
    for (const auto& f : fields) {
        // A negative wanted value skips the field; the first field that differs ends the check.
        if (f.wanted >= 0 && f.wanted != f.drawn)
            return ::testing::AssertionFailure()
                   << "\"" << utf8 << "\" drawn with " << f.name << " " << f.drawn << ", not " << f.wanted;
    }
    return ::testing::AssertionSuccess();
}

std::string scratchDir(const std::string& name) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string test = info ? std::string(info->test_suite_name()) + "." + info->name() : "none";
    // Names of parameterised tests contain slashes, which would otherwise turn into subfolders.
    for (char& c : test)
        if (c == '/') c = '_';
    std::filesystem::path dir = std::filesystem::path(SIRVETU_BINARY_DIR) / "scratch" / test / name;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir);
    return dir.string();
}

std::string readTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

GameProcessRun runGameProcess(const std::string& dir, const std::string& script, const std::string& extra,
                              int killAfter) {
    const std::string scriptPath = dir + "/script.txt";
    // The temporary stream closes at the end of this statement, so the script is on disk before
    // the child starts.
    std::ofstream(scriptPath) << script;
    std::filesystem::create_directories(dir + "/shots");
    const std::string bound = killAfter > 0 ? "timeout -s KILL " + std::to_string(killAfter) + " " : "";
    // The order of the redirections matters: standard error is joined to the pipe first, and only
    // then is standard output thrown away.
    const std::string command = bound + std::string(SIRVETU_PROGRAM) + " --headless --script " + scriptPath +
                                " --shots " + dir + "/shots --save-dir " + dir + "/save --data " +
                                SIRVETU_DATA_DIR + " --seed 7 " + extra + " 2>&1 >/dev/null";
    GameProcessRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.err.append(buffer.data(), n);
    const int status = pclose(pipe);
    // -1 stands for an end without an exit code, as it does when popen fails above.
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

long jsonNumber(const std::string& json, const std::string& name) {
    const std::string key = "\"" + name + "\":";
    const size_t at = json.find(key);
    // The key includes the quotes and the colon, so a longer name with the same ending does not
    // match. A missing field gives -999999.
    return at == std::string::npos ? -999999 : std::stol(json.substr(at + key.size()));
}
