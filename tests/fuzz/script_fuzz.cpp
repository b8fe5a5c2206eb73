// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a headless script, played to a game that reads every key and
// looks at the mouse. A script is refused with the number of one of its lines,
// or it plays out with an exit code of the script's own, the pointer on the
// screen and nothing written outside the shots folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "pc/backend.h"
#include "pc/keyboard.h"
#include "pc/mouse.h"
#include "program/platform.h"
#include "program/script.h"

namespace fs = std::filesystem;

namespace {

// Shots go two folders down, so that a name climbing out shows in `root`.
const std::string& root() {
    static const std::string made = [] {
        std::string pattern = (fs::temp_directory_path() / "sirvetu-script-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        fs::create_directories(fs::path(pattern) / "out" / "shots");
        return pattern;
    }();
    return made;
}

int lineCount(const std::string& text) {
    int lines = 0;
    for (char c : text) lines += c == '\n';
    return lines + (!text.empty() && text.back() != '\n');
}

void checkRefusal(const std::string& error, int lines) {
    const std::string prefix = "fuzz:";
    if (error.compare(0, prefix.size(), prefix) != 0) __builtin_trap();
    const int line = std::atoi(error.c_str() + prefix.size());
    if (line < 1 || line > lines) __builtin_trap();
}

void checkNothingEscaped() {
    const fs::path out = fs::path(root()) / "out";
    for (const fs::path& dir : {fs::path(root()), out}) {
        for (const auto& entry : fs::directory_iterator(dir)) {
            const fs::path name = entry.path().filename();
            if (name != "out" && name != "shots" && name != "save") __builtin_trap();
        }
    }
    fs::remove_all(out / "shots");
    fs::create_directories(out / "shots");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int lines = lineCount(text);
    PlatformOptions options;
    options.headless = true;
    options.dataDir = root();
    options.saveDir = root() + "/save";
    options.shotsDir = root() + "/out/shots";
    options.script = text;
    options.scriptName = "fuzz";
    std::string error;
    if (!startPlatform(options, error)) {
        checkRefusal(error, lines);
        return 0;
    }
    int code = -1;
    try {
        for (int poll = 0; poll < 4000; ++poll) {
            if (keyPressed()) readKey();
            uint16_t x, y, buttons;
            mouseDriverRead(x, y, buttons);
            if (x >= 640 || y >= 480 || buttons > 3) __builtin_trap();
        }
    } catch (const ProgramExit& exit) {
        code = exit.code;
    }
    if (code != -1 && code != 0 && code != 2 && code != 3) __builtin_trap();
    const int unfinished = scriptUnfinishedLine();
    if (unfinished < 0 || unfinished > lines || (code == 0 && unfinished != 0)) __builtin_trap();
    stopPlatform();
    checkNothingEscaped();
    return 0;
}
