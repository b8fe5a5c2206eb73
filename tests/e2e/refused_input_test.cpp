// SPDX-License-Identifier: GPL-3.0-or-later
// What a script and a command line from outside may not do: each is refused
// with a message and exit code 2, never an abort or a file written elsewhere.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "program/run_program.h"
#include "support/harness.h"

namespace fs = std::filesystem;

namespace {

// Gives the program scripts, options and folders it cannot use, and checks the exit code, the
// message and, where it matters, that no file appeared. Each run is a forked child that calls
// runProgram with its output sent into a pipe, so a crash or a change of user there leaves the
// test process as it was. Tests write their script with writeScript, start it through runChild and
// judge the ProgramRun that comes back.
struct ProgramRun {
    int code;  // -1 when the program did not exit on its own
    std::string out;
};

// The whole program in a child process, its output caught. `ordinaryUser`
// drops root to nobody first, so that file modes count.
ProgramRun runChild(std::vector<std::string> args, bool ordinaryUser = false) {
    args.insert(args.begin(), "sirvetu");
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {-1, "no pipe"};
    // Text still buffered at the fork would be copied into the child and flushed into the pipe
    // there, mixing with the output under test.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        dup2(pipeFds[1], 1);
        dup2(pipeFds[1], 2);
        if (ordinaryUser && geteuid() == 0) {
            const gid_t nobody = 65534;
            // The order matters: once the user is changed, the process may no longer change its
            // groups. Exit code 99 keeps a failure here apart from the program's own 2.
            if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) _exit(99);
        }
        const int code = runProgram(args);
        std::fflush(nullptr);
        // Leaves without running the exit handlers and static destructors inherited from the test
        // process. It does not flush stdio either, hence the flush before it.
        _exit(code);
    }
    // While the parent held its own writing end open, read would never report the end and the loop
    // below would hang.
    close(pipeFds[1]);
    ProgramRun run{-1, {}};
    std::array<char, 4096> buffer;
    ssize_t n;
    while ((n = read(pipeFds[0], buffer.data(), buffer.size())) > 0) run.out.append(buffer.data(), size_t(n));
    close(pipeFds[0]);
    int status = 0;
    // Waiting comes after reading to the end: a child with more output than the pipe holds would
    // otherwise block, with the parent waiting for it.
    waitpid(child, &status, 0);
    // A child ended by a signal keeps the code -1, so an abort cannot pass for a refusal.
    if (WIFEXITED(status)) run.code = WEXITSTATUS(status);
    return run;
}

// Every call with the same folder overwrites the same script.txt, so a script must be played
// before the next one is written.
std::string writeScript(const std::string& dir, const std::string& text) {
    std::string path = dir + "/script.txt";
    std::ofstream(path, std::ios::trunc) << text;
    return path;
}

TEST(RefusedInput, ScriptFilesThatCannotBeReadEndWithCodeTwo) {
    const std::string dir = scratchDir("script");
    const std::string locked = writeScript(dir, "key Space\n");
    // Mode 0 does not stop root from reading, so the case that uses this file runs as an ordinary
    // user.
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    // /dev/zero opens and reads well but never ends, so only a limit on the length can stop it.
    struct Case {
        std::string script;
        bool ordinaryUser;
        const char* says;
    } cases[] = {
        {dir, false, "is a folder"},
        {locked, true, "cannot read"},
        {"/dev/zero", false, "longer than"},
    };
    for (const auto& c : cases) {
        const ProgramRun run =
            runChild({"--headless", "--script", c.script, "--save-dir", dir}, c.ordinaryUser);
        EXPECT_EQ(run.code, 2) << c.script << "\n" << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(c.script), std::string::npos) << run.out;
    }
}

TEST(RefusedInput, ScriptLinesAreCheckedBeforeAnythingIsPlayed) {
    const std::string dir = scratchDir("run");
    const std::string shots = dir + "/shots";
    fs::create_directories(shots);
    struct Case {
        std::string script;
        const char* says;
    } cases[] = {
        {"key Space\nkey Down 1e3\n", ":2: bad repeat count"},
        {"shot first.png\nshot ../escaped.png\n", ":2:"},
        {"state " + dir + "/escaped.json\n", ":1:"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = runChild({"--headless", "--script", writeScript(dir, c.script), "--shots",
                                         shots, "--data", SIRVETU_DATA_DIR, "--save-dir", dir + "/save"});
        EXPECT_EQ(run.code, 2) << c.script << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
        EXPECT_TRUE(fs::is_empty(shots)) << c.script << ": played before the error was found";
    }
    // Climbing from the shots folder, or from where the program runs.
    EXPECT_FALSE(fs::exists(dir + "/escaped.png"));
    EXPECT_FALSE(fs::exists(fs::current_path().parent_path() / "escaped.png"));
    EXPECT_FALSE(fs::exists(dir + "/escaped.json"));
}

TEST(RefusedInput, ABadLineIsNamedWholeAndEscaped) {
    using namespace std::string_literals;
    // The s suffix on the script below keeps the text after \0, where a plain literal would be cut
    // off. The expected message ends at "ap" because the command word stops at the space before 1.
    const std::string dir = scratchDir("run");
    const ProgramRun run =
        runChild({"--headless", "--script", writeScript(dir, "key Space\nfl\x1b]0;x\x07y\0ap 1\n"s), "--data",
                  SIRVETU_DATA_DIR, "--save-dir", dir + "/save"});
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.out, "sirvetu: " + dir + "/script.txt:2: unknown command 'fl\\x1B]0;x\\x07y\\x00ap'\n");
}

TEST(RefusedInput, AnEmptyFolderOrFileNameIsAnError) {
    const std::string dir = scratchDir("run");
    for (const char* option : {"--save-dir", "--data", "--shots", "--log", "--record"}) {
        const ProgramRun run = runChild({"--headless", "--script", writeScript(dir, ""), option, ""});
        EXPECT_EQ(run.code, 2) << option;
        // rfind from position 0 asks whether the output starts with this text; more may follow it.
        EXPECT_EQ(run.out.rfind(std::string("sirvetu: ") + option + " needs a name, not an empty one\n", 0),
                  0u)
            << run.out;
    }
}

TEST(RefusedInput, AShotThatCannotBeWrittenFailsTheRun) {
    const std::string dir = scratchDir("run");
    // The script itself is sound and the folder is never created, so the failure comes only when
    // the picture is written, and is still reported with the script's line.
    const ProgramRun run =
        runChild({"--headless", "--script", writeScript(dir, "shot title.png\n"), "--shots", dir + "/missing",
                  "--data", SIRVETU_DATA_DIR, "--save-dir", dir + "/save"});
    EXPECT_EQ(run.code, 2) << run.out;
    EXPECT_NE(run.out.find("script.txt:1: cannot write " + dir + "/missing/title.png"), std::string::npos)
        << run.out;
}

TEST(RefusedInput, AMissingDataFolderIsNamedBeforeTheMissingFiles) {
    const std::string dir = scratchDir("run");
    // One path does not exist and the other is a file; both must be named as given.
    for (const std::string& data : {dir + "/nowhere", writeScript(dir, "")}) {
        const ProgramRun run = runChild({"--data", data, "--save-dir", dir + "/save"});
        // Unlike the refusals above, a run without its data ends with code 0 after listing the
        // missing files.
        EXPECT_EQ(run.code, 0);
        const size_t named = run.out.find(data);
        ASSERT_NE(named, std::string::npos) << run.out;
        EXPECT_LT(named, run.out.find("Puudub fail EGAVGA.BGI\n")) << run.out;
        EXPECT_NE(run.out.find("Puudub fail LINNUS.SPR\n"), std::string::npos) << run.out;
    }
}

}  // namespace
