// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/run_program.h"

#include <algorithm>
#include <filesystem>

#include "assets/title_intro.h"
#include "campaign/campaign.h"
#include "campaign/main_screen.h"
#include "host/console.h"
#include "host/files.h"
#include "host/host.h"
#include "host/settings.h"
#include "options/autosave.h"
#include "options/save_slot.h"
#include "pc/backend.h"
#include "pc/clock.h"
#include "pc/graphics.h"
#include "pc/random.h"
#include "program/command_line.h"
#include "program/platform.h"
#include "program/replay.h"
#include "ui/draw.h"
#include "ui/menu.h"
#include "ui/pointer.h"
#include "ui/translation.h"

// Last: the calls game code must not make stop compiling here.
#include "pc/forbidden.h"

const char* const requiredFiles[15] = {
    "EGAVGA.BGI", "GOTH.CHR",   "SEISUD.VRK", "ANKUR.PCC",  "LAEV.PCC",
    "VEHKL1.PCC", "VEHKL2.PCC", "VEHKL3.PCC", "VEHKL4.PCC", "VEHKL5.PCC",
    "EESTI1.SPR", "EESTI2.SPR", "MEHED.SPR",  "RMEHED.SPR", "LINNUS.SPR",
};

namespace {

constexpr const char* saveFileName = "SEISUD.VRK";

// The player's saved games live in the save folder; the data folder holds the
// file a new player starts with. Whatever stands under the name already, even
// a folder, is left for the save and load windows to refuse. When the copy
// fails, the first save makes the file instead.
void provideSaveFile() {
    if (findSaveFile(saveFileName)) return;
    auto initial = readDataFile(saveFileName);
    if (!initial) return;
    // A damaged copy would refuse every save; the slots the build installs
    // serve instead.
    if (const std::string problem = savedGamesProblem(*initial); !problem.empty()) {
        writeErrorLine("sirvetu: " + findDataFile(saveFileName).value_or(saveFileName) + " is damaged (" +
                       problem + "); the saved games begin as six new campaigns");
        initial = newSavedGames();
    }
    FileStatus status;
    if (!createSaveFile(saveFileName, *initial, status))
        writeErrorLine("sirvetu: " + status.path +
                       ": the saved-game file could not be made: " + status.reason);
}

// What a game killed in the middle of a save left beside the files this
// one writes. The settings are a window's alone.
void clearStaleTemporaries(bool headless) {
    std::vector<std::string> files;
    for (const char* name : {saveFileName, autosaveFileName})
        files.push_back(findSaveFile(name).value_or(saveDirectory() + "/" + name));
    if (!headless) files.push_back(settingsPath());
    removeStaleTemporaries(files);
}

bool requiredFilePresent(const char* name) {
    if (std::string(name) == saveFileName) return findSaveFile(name) || findDataFile(name);
    return findDataFile(name).has_value();
}

uint32_t seedFromClock() {
    TimeOfDay t = getTime();
    return ((t.hour * 60u + t.minute) * 60u + t.second) * 100u + t.hundredths;
}

// The replay's own seed, start and saved games, or the recording's file,
// before the window opens; a replay that does not fit this program and its
// data stops here.
bool startSession(CommandLine& commandLine, const std::vector<std::string>& dataFiles, std::string& error) {
    PlatformOptions& options = commandLine.options;
    if (!commandLine.replayPath.empty()) {
        uint32_t seed = 0;
        bool continued = false;
        if (!loadReplay(commandLine.replayPath, dataFiles, seed, continued, options.replaySaveDir, error))
            return false;
        configurePaths(options);
        setReplaySpeed(commandLine.replaySpeed);
        if (commandLine.seed && *commandLine.seed != seed) {
            error = "--seed " + std::to_string(*commandLine.seed) + " disagrees with the replay's seed " +
                    std::to_string(seed);
            return false;
        }
        commandLine.seed = seed;
        commandLine.continueCampaign = continued;
        std::error_code ec;
        if (!commandLine.recordPath.empty() &&
            std::filesystem::equivalent(hostPath(commandLine.recordPath), hostPath(commandLine.replayPath),
                                        ec)) {
            error = "--record " + commandLine.recordPath + " would write over the replay it plays";
            return false;
        }
        if (!commandLine.scriptOutPath.empty() && !openScriptOut(commandLine.scriptOutPath, error))
            return false;
    } else {
        clearStaleTemporaries(options.headless);
        provideSaveFile();
    }
    if (!commandLine.recordPath.empty()) return openRecording(commandLine.recordPath, error);
    if (options.recordAlways && commandLine.replayPath.empty() && !options.headless &&
        !openRecordingBeside(options.saveDir, error)) {
        // The game is not refused for it.
        writeErrorLine("sirvetu: " + error + "; the game is not recorded");
        error.clear();
    }
    return true;
}

int playProgram(const CommandLine& commandLine) {
    mouseReset();
    menuSideClick = false;
    std::string error;
    if (!initGraph(error)) {
        writeErrorLine("sirvetu: " + error);
        return 1;
    }
    seedRandom(commandLine.seed ? *commandLine.seed : seedFromClock());
    soundOn = 1;
    useLanguage(platformOptions().language);
    titleScreen();
    if (!introScreen(error) || !mainScreen(error)) {
        writeErrorLine("sirvetu: " + error);
        return 1;
    }
    runCampaign(commandLine.continueCampaign);
    // mainScreen changed these two; give the adapter its own colours back.
    setPalette(6, 20);
    setPalette(5, 5);
    closeGraph();
    return 0;
}

// How the run ended: its exit code, and whether it ended on an error, which
// a player without a terminal must be shown (missing data files end with 0).
struct Ending {
    int code;
    bool error;
};

Ending runToEnd(const std::vector<std::string>& args) {
    CommandLine commandLine;
    std::string error;
    if (!parseCommandLine(args, commandLine, error)) {
        writeErrorLine("sirvetu: " + error);
        writeErrorLines(commandLineHelp());
        return {2, true};
    }
    if (commandLine.help) {
        writeTextLines(commandLineHelp());
        return {0, false};
    }
    if (commandLine.version) {
        writeTextLine(programVersion());
        return {0, false};
    }
    configurePaths(commandLine.options);

    // A mistyped --data would otherwise show only as fifteen missing files.
    if (!folderUsable("data folder", commandLine.options.dataDir, error)) writeErrorLine("sirvetu: " + error);

    // Every file is looked for before deciding, and nothing opens a window
    // until all fifteen are there.
    bool missing = false;
    for (const char* name : requiredFiles) {
        if (!requiredFilePresent(name)) {
            writeTextLine(std::string("Puudub fail ") + name);
            missing = true;
        }
    }
    if (missing) return {0, true};
    // Before the session: record = always is a setting.
    if (!commandLine.options.headless) applySettings(settingsPath(), commandLine.options);

    const std::vector<std::string> dataFiles(std::begin(requiredFiles), std::end(requiredFiles));
    if (!startSession(commandLine, dataFiles, error)) {
        writeErrorLine("sirvetu: " + error);
        endSession(0);
        return {2, true};
    }
    int code = 0;
    if (!startPlatform(commandLine.options, error, code)) {
        writeErrorLine("sirvetu: " + error);
        endSession(0);
        return {code, true};
    }
    try {
        // A recording is seeded before it starts, so that its replay, which
        // takes the seed from the file, reads the clock no less.
        if (replayLoaded() || recordingOpen()) {
            if (!commandLine.seed) commandLine.seed = seedFromClock();
            beginSession(dataFiles, *commandLine.seed, commandLine.continueCampaign);
        }
        code = playProgram(commandLine);
    } catch (const ProgramExit& exit) {
        code = exit.code;
        autosaveWhenLeaving(code);
    }
    code = stopPlatform(code);
    return {code, code != 0};
}

std::string joinedLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

}  // namespace

int runProgram(const std::vector<std::string>& args) {
    forgetLinesTold();
    const Ending ending = runToEnd(args);
    // Started from the desktop, nobody reads the error stream. A headless run
    // is a script's, whose caller does.
    const bool headless = std::find(args.begin(), args.end(), "--headless") != args.end();
    if (ending.error && !headless && !consoleSeen()) showErrorBox("Sirvetu", joinedLines(linesTold()));
    return ending.code;
}
