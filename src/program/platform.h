// SPDX-License-Identifier: GPL-3.0-or-later
// Starting and stopping the PC on its backend, with what the program puts
// around the game: the settings, the folders, the run log, the session
// (record, replay, script).
#pragma once

#include <string>

struct PlatformOptions {
    std::string dataDir;  // holds the fifteen data files
    std::string saveDir;  // the player's saved games and screenshots
    // A replay's own folder: the game's saves go there instead, screenshots
    // still to saveDir.
    std::string replaySaveDir;
    bool headless = false;
    std::string script;      // headless: the script's text
    std::string scriptName;  // headless: for messages
    std::string shotsDir = ".";
    std::string logPath;      // --log: the run log, or empty for none
    bool shotsGiven = false;  // --shots was on the command line
    bool window = false;      // SDL: a window instead of full screen
    int scale = 0;            // SDL: window scale, 0 = largest that fits
    bool wholeScale = false;  // SDL: whole steps in full screen too (scale = whole)
    bool mute = false;
    std::string language = "et";   // of every drawn text: "et" or "en"
    bool recordAlways = false;     // record = always: every game into saveDir/recordings
    bool settingsApplied = false;  // the settings file has been read for this run
    // Given on the command line, so the settings file leaves them alone.
    bool windowGiven = false;
    bool scaleGiven = false;
    bool muteGiven = false;
    bool languageGiven = false;
};

// Fills in what the command line left open from the settings file at
// `path`, once for a run (startPlatform reads it unless this has). A file that is missing changes nothing; a
// damaged one is named on stderr in one line and changes nothing. Later window changes are written back
// there.
void applySettings(const std::string& path, PlatformOptions& options);
// Makes the file look-ups use these folders before any backend starts.
void configurePaths(const PlatformOptions& given);
const PlatformOptions& platformOptions();

// Chooses and starts the backend. The graphics mode itself starts later, with
// initGraph, as on the PC. On failure `exitCode` is the program's: 1 when
// there is no display, 2 for options the backend cannot take.
bool startPlatform(const PlatformOptions& options, std::string& error, int& exitCode);
bool startPlatform(const PlatformOptions& options, std::string& error);
// Ends the program's run and gives its exit code: the program's own, unless
// the backend or the script knows better (a script with lines left over).
int stopPlatform(int programCode);
// Ends a run that the caller judges itself.
void stopPlatform();
