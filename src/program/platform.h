// SPDX-License-Identifier: GPL-3.0-or-later
// Starting and stopping the stand-in for the PC, and what sits around the game
// on a modern machine: where files are, screenshots, the end of the program.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct PlatformOptions {
    std::string dataDir;  // holds the fifteen data files
    std::string saveDir;  // the player's saved games and screenshots
    bool headless = false;
    std::string script;      // headless: the script's text
    std::string scriptName;  // headless: for messages
    std::string shotsDir = ".";
    std::string logPath;      // --log: the run log, or empty for none
    bool shotsGiven = false;  // --shots was on the command line
    bool window = false;      // SDL: a window instead of full screen
    int scale = 0;            // SDL: window scale, 0 = largest that fits
    bool mute = false;
    std::string language = "et";  // of every drawn text: "et" or "en"
    // Given on the command line, so the settings file leaves them alone.
    bool windowGiven = false;
    bool scaleGiven = false;
    bool muteGiven = false;
    bool languageGiven = false;
};

// Chooses and starts the backend. The graphics mode itself starts later, with
// initGraph, as on the PC. On failure `exitCode` is the program's: 1 when
// there is no display, 2 for options the backend cannot take.
bool startPlatform(const PlatformOptions& options, std::string& error, int& exitCode);
bool startPlatform(const PlatformOptions& options, std::string& error);
// Ends the program's run and gives its exit code: the program's own, unless
// the backend knows better (a script with lines left over).
int stopPlatform(int programCode);
// Ends a run that the caller judges itself.
void stopPlatform();
const PlatformOptions& platformOptions();

// Thrown out of any poll when the program has to end from outside the game:
// the window was closed, or a headless script has run out. In the program only
// runProgram catches it; what must be reset is reset by stopping the platform.
struct ProgramExit {
    int code;
};

// PNG of the screen through the current palette, cursor drawn if visible.
bool writeScreenshot(const std::string& path);

// The headless `state` command asks the campaign for a JSON picture of itself.
// Stopping the platform drops it.
using StateReporter = std::function<std::string()>;
void setStateReporter(StateReporter reporter);
StateReporter stateReporter();
