// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/command_line.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/host.h"

namespace fs = std::filesystem;

namespace {

// After --data: $SIRVETU_DATA, then the build tree's folder beside the
// program, then where the program was installed.
std::string defaultDataDir() {
    // A variable set to nothing counts as not set and falls through to the folders below.
    if (std::string env = environmentValue("SIRVETU_DATA"); !env.empty()) return env;
    const fs::path dir = hostPath(executableDir());
    std::error_code ec;
    if (fs::is_directory(dir / "data", ec)) return hostName(dir / "data");
    return installedDataDir();
}

// 64 bits whatever the platform: a seed runs to 4294967295, and long is 32
// bits on Windows and in wasm.
bool parseNumber(const std::string& text, int64_t low, int64_t high, int64_t& value) {
    // strtoll would turn an empty text into 0 with `end` on the terminator, and the checks below
    // would accept it.
    if (text.empty()) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise count against this number.
    errno = 0;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    value = parsed;
    // The whole text must be used up: "12x" stops at the x and fails. `value` is already
    // overwritten by then, so callers use it only after true.
    return errno == 0 && *end == '\0' && value >= low && value <= high;
}

// Scripts are a few kilobytes; a device or a runaway file is not read until
// memory runs out.
constexpr size_t scriptByteLimit = size_t{4} << 20;

// Appends to `text`, so the caller passes it in empty. After a failure it may hold the part read
// so far.
bool readScript(const std::string& path, std::string& text, std::string& error) {
    std::error_code ec;
    // On some systems a folder opens for reading and fails only at the first read, so it is caught
    // here with a clearer message.
    if (fs::is_directory(hostPath(path), ec)) {
        error = "--script " + path + " is a folder, not a file";
        return false;
    }
    std::FILE* file = openHostFile(path, "rb");
    if (!file) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, n);
        // Checked after each chunk, so at most one 65536-byte buffer beyond the limit is ever
        // held. A script of exactly 4194304 bytes still passes.
        if (text.size() > scriptByteLimit) {
            std::fclose(file);
            error = path + " is longer than the 4 MB a script may have";
            return false;
        }
    }
    // errno is saved before fclose, which may overwrite it.
    const int failure = std::ferror(file) ? errno : 0;
    std::fclose(file);
    if (failure) {
        error = "cannot read " + path + ": " + std::strerror(failure);
        return false;
    }
    return true;
}

// A doc folder beside the program (the build tree, the Windows zip), else
// the documents' folder of the prefix it was installed in; a host that
// installs the data beside the program keeps the doc folder there too.
std::string guidePath() {
    const fs::path dir = hostPath(executableDir());
    const fs::path beside = dir / "doc" / "guide.html";
    std::error_code ec;
    // The path beside the program is also returned when the guide is not there but the data is
    // installed in the program's own folder; the help then names the place where it belongs.
    if (fs::is_regular_file(beside, ec) || hostPath(installedDataDir()) == dir) return hostName(beside);
    // A program in /usr/bin gets /usr/share/doc/sirvetu/guide.html. Whether that file exists is
    // not checked.
    return hostName(dir.parent_path() / "share" / "doc" / "sirvetu" / "guide.html");
}

}  // namespace

// `what` is put into the message as it stands: "data folder" and /x give "there is no data folder
// /x". `error` is left alone on success.
bool folderUsable(const std::string& what, const std::string& dir, std::string& error) {
    std::error_code ec;
    const fs::file_status status = fs::status(hostPath(dir), ec);
    if (fs::is_directory(status)) return true;
    error = fs::exists(status) ? "the " + what + " " + dir + " is not a folder"
                               : "there is no " + what + " " + dir;
    return false;
}

std::string programVersion() {
    // The two literals are joined by the compiler, so SIRVETU_VERSION must be defined as a string
    // literal.
    return "sirvetu " SIRVETU_VERSION;
}

// As the player writes them in the shell of the system.
#ifdef _WIN32
#define SIRVETU_DATA_VARIABLE "%SIRVETU_DATA%"
// This and the macros below must stay string literals, because the help text joins them to its
// neighbours at compile time.
#define SIRVETU_SETTINGS_FILE "%APPDATA%\\sirvetu\\sirvetu.conf"
#else
#define SIRVETU_DATA_VARIABLE "$SIRVETU_DATA"
#define SIRVETU_SETTINGS_FILE "$XDG_CONFIG_HOME/sirvetu/sirvetu.conf"
#endif

// One long literal, with only the guide's path added at run time. The ranges and choices named
// here are written out again in parseCommandLine, so a change to an option has to be made in both.
std::string commandLineHelp() {
    return "usage: sirvetu [--window | --fullscreen] [--scale N] [--data DIR] [--save-dir DIR] [--seed N]\n"
           "               [--mute] [--lang et|en] [--continue] [--headless --script FILE [--shots DIR]]\n"
           "               [--log FILE] [--record FILE] [--replay FILE [--script-out FILE]\n"
           "               [--replay-speed N]] [--help] [--version]\n"
           "\n"
           "  --window          play in a window instead of full screen (Alt+Enter toggles)\n"
           "  --fullscreen      play full screen, whatever the settings file says\n"
           "  --scale N         window size as a whole multiple of 640x480, lowered to\n"
           "                    the largest that fits the screen\n"
           "  --data DIR        folder of the fifteen data files (else " SIRVETU_DATA_VARIABLE
           ")\n"
           "  --save-dir DIR    folder of the saved games and screenshots (F12)\n"
           "  --seed N          fix the random generator, to replay a game\n"
           "  --continue        start on the campaign autosaved at the last month's end\n"
           "                    or when the window was closed\n"
           "  --mute            no sound device\n"
           "  --lang et|en      the game's language: Estonian (the default) or English\n"
           "  --headless        no window: play the input of --script on a virtual clock\n"
           "  --script FILE     scripted input (key, text, move, press, release, click,\n"
           "                    wait, shot, state, expect-pixel, expect-text,\n"
           "                    expect-state, in-message; one command a line)\n"
           "  --shots DIR       where the script's screenshots and state dumps go\n"
           "  --log FILE        write each text, message, tone, wipe, window and month's\n"
           "                    end to FILE as it happens, with the time in ms\n"
           "  --record FILE     write the session's input and clock as a replay\n"
           "  --replay FILE     play a recorded session back with its seed and saved\n"
           "                    games; headless, its marks and the end write NAME.json\n"
           "                    and NAME.png into --shots; in a window, play goes on\n"
           "                    live at its end; with --record, the replayed session\n"
           "                    and what is played after it go into a new recording\n"
           "  --script-out F    with --replay: write the same input as a --script\n"
           "  --replay-speed N  a window's replay at 1, 2, 4 or 8 times its pace, or\n"
           "                    max; Space pauses, + and - change the pace, N runs to\n"
           "                    the next mark, Enter in a pause takes over\n"
           "\n"
           "Alt+Enter and resizing the window keep the window's mode and scale in\n" SIRVETU_SETTINGS_FILE
           "\n(fullscreen, scale, mute, lang; and record = always, which records every\n"
           "game into recordings/ beside the saved games, keeping the last 20); the\n"
           "options above win over it, and --headless runs never read it.\n"
           "\n"
           "exit codes:\n"
           "  0  the game or the script ended normally, or data files are missing\n"
           "     (each is listed as Puudub fail NAME)\n"
           "  1  no display, a damaged data file, or another failure while playing\n"
           "  2  a bad command line, script or replay, a shot, state or log not\n"
           "     written, or the window would not open\n"
           "  3  a check of the script failed (expect-pixel, expect-text,\n"
           "     expect-state, in-message), or a replay went otherwise than\n"
           "     recorded\n"
           "  4  the game ended before the script's last line\n"
           "\n"
           "The player's guide: " +
           guidePath() + "\n(juhend.html beside it in Estonian)\n";
}

// Goes through the words once, then checks how the options combine, reads the script and fills in
// the default folders. `error` must come in empty: the number and language options write their own
// message only if value() has not already set one. On false, `result` may be partly filled.
bool parseCommandLine(const std::vector<std::string>& args, CommandLine& result, std::string& error) {
    // The first thing the program does, so that --help and errors are seen.
    useParentConsole();
    const std::vector<std::string> words = hostArguments(args);
    // Starts from the defaults, so nothing from an earlier call remains and readScript finds an
    // empty text to append to.
    result = CommandLine{};
    // The first word is the program's own name and is skipped.
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string& a = words[i];
        // Takes the next word whatever it looks like, and moves `i` past it so that the loop does
        // not read it as an option. "--data --mute" therefore names a folder called --mute.
        auto value = [&](std::string& out) {
            if (i + 1 >= words.size()) {
                error = a + " needs a value";
                return false;
            }
            out = words[++i];
            return true;
        };
        // An empty name would silently mean the default folder, or none.
        auto path = [&](std::string& out) {
            if (!value(out)) return false;
            if (out.empty()) error = a + " needs a name, not an empty one";
            return !out.empty();
        };
        std::string v;
        int64_t n = 0;
        if (a == "--window" || a == "--fullscreen") {
            // The last of the two options wins: "--window --fullscreen" leaves `window` false.
            result.options.window = a == "--window";
            // The Given flags tell a choice made here from a default that happens to have the same
            // value.
            result.options.windowGiven = true;
        } else if (a == "--scale") {
            if (!value(v) || !parseNumber(v, 1, 16, n)) {
                // A missing value has already set "needs a value"; only a bad number gets this
                // message.
                if (error.empty()) error = "--scale needs a whole number 1..16";
                return false;
            }
            result.options.scale = static_cast<int>(n);
            result.options.scaleGiven = true;
        } else if (a == "--data") {
            if (!path(result.options.dataDir)) return false;
        } else if (a == "--save-dir") {
            if (!path(result.options.saveDir)) return false;
        } else if (a == "--seed") {
            if (!value(v) || !parseNumber(v, 0, 4294967295LL, n)) {
                if (error.empty()) error = "--seed needs a whole number 0..4294967295";
                return false;
            }
            // The range check above ends at 2^32 - 1, so the cast loses nothing.
            result.seed = static_cast<uint32_t>(n);
        } else if (a == "--mute") {
            result.options.mute = true;
            result.options.muteGiven = true;
        } else if (a == "--lang") {
            if (!value(v) || (v != "et" && v != "en")) {
                if (error.empty()) error = "--lang is et (Estonian) or en (English), not \"" + v + "\"";
                return false;
            }
            result.options.language = v;
            result.options.languageGiven = true;
        } else if (a == "--headless") {
            result.options.headless = true;
        } else if (a == "--script") {
            if (!path(result.scriptPath)) return false;
        } else if (a == "--shots") {
            if (!path(result.options.shotsDir)) return false;
            result.options.shotsGiven = true;
        } else if (a == "--log") {
            if (!path(result.options.logPath)) return false;
        } else if (a == "--record") {
            if (!path(result.recordPath)) return false;
        } else if (a == "--replay") {
            if (!path(result.replayPath)) return false;
        } else if (a == "--script-out") {
            if (!path(result.scriptOutPath)) return false;
        } else if (a == "--replay-speed") {
            if (!value(v)) return false;
            if (v == "max") {
                // 0 stands for "max"; the other speeds are stored as the number itself.
                result.replaySpeed = 0;
            } else if (v == "1" || v == "2" || v == "4" || v == "8") {
                // The text is one digit here, so '4' - '0' gives 4.
                result.replaySpeed = v[0] - '0';
            } else {
                error = "--replay-speed is 1, 2, 4, 8 or max, not \"" + v + "\"";
                return false;
            }
        } else if (a == "--continue") {
            result.continueCampaign = true;
        } else if (a == "--help" || a == "-h") {
            // Parsing goes on after this: "--help --scale 99" still fails on the scale.
            result.help = true;
        } else if (a == "--version") {
            result.version = true;
        } else {
            // A word without dashes ends up here too, as there are no positional arguments.
            error = "unknown option " + a;
            return false;
        }
    }
    // These checks wait until all words are read, so the order of the options does not matter:
    // --script may come before --headless.
    if (!result.scriptPath.empty() && !result.options.headless) {
        error = "--script needs --headless";
        return false;
    }
    if (!result.replayPath.empty() && !result.scriptPath.empty()) {
        error = "--replay takes no --script";
        return false;
    }
    if (!result.scriptOutPath.empty() && result.replayPath.empty()) {
        error = "--script-out needs --replay";
        return false;
    }
    // Read only after the combinations are accepted, so a refused command line opens no script
    // file.
    if (!result.scriptPath.empty()) {
        if (!readScript(result.scriptPath, result.options.script, error)) return false;
        result.options.scriptName = result.scriptPath;
    }
    // path() refuses empty names, so an empty folder here can only mean that the option was not
    // given. Whether the folders exist is not checked here.
    if (result.options.dataDir.empty()) result.options.dataDir = defaultDataDir();
    if (result.options.saveDir.empty()) result.options.saveDir = defaultSaveDir();
    return true;
}
