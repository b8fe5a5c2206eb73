// Starting and stopping the stand-in for the PC, and what sits around the game
// on a modern machine: where files are, screenshots, the end of the program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct PlatformOptions {
    std::string dataDir;  // holds the fifteen data files
    std::string saveDir;  // the player's saved games and screenshots
    bool headless = false;
    std::string script;      // headless: the script's text
    std::string scriptName;  // headless: for messages
    std::string shotsDir = ".";
    bool window = false;  // SDL: a window instead of full screen
    int scale = 0;        // SDL: window scale, 0 = largest that fits
    bool mute = false;
};

// Chooses and starts the backend. The graphics mode itself starts later, with
// initGraph, as on the PC.
bool startPlatform(const PlatformOptions& opts, std::string& error);
void stopPlatform();
const PlatformOptions& platformOptions();

// Thrown out of any poll when the program has to end from outside the game:
// the window was closed, or a headless script has run out.
struct ProgramExit {
    int code;
};

// PNG of the screen through the current palette, cursor drawn if visible.
bool writeScreenshot(const std::string& path);

// The headless `state` command asks the campaign for a JSON picture of itself.
using StateReporter = std::string (*)();
void setStateReporter(StateReporter reporter);
StateReporter stateReporter();
