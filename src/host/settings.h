// SPDX-License-Identifier: GPL-3.0-or-later
// The player's settings file: how the window was left, which the saved games
// do not keep. Only the SDL backend's runs read and write it; a headless run
// never looks at it, so no test depends on the user's own settings.
#pragma once

#include <string>

struct Settings {
    bool fullScreen = true;
    int scale = 0;  // a window's whole scale, 0 for the largest that fits
    bool mute = false;
    std::string language;  // "et" or "en"; empty when the file names none
};

// $XDG_CONFIG_HOME/sirvetu/sirvetu.conf, else ~/.config/sirvetu/sirvetu.conf;
// empty when neither folder is known.
std::string settingsPath();
// False with the fault and its line when the text is not a settings file.
[[nodiscard]] bool parseSettings(const std::string& text, Settings& settings, std::string& error);
std::string formatSettings(const Settings& settings);
// Reads the file at `path` into `settings`: false, and `settings` as it
// was, when it is missing or damaged (a damaged one is named on stderr in
// one line). Later window changes are written back there.
bool loadSettings(const std::string& path, Settings& settings);
// The player put the window in this mode, or resized it to a window of that
// scale: the file is written when that differs from what it holds.
void rememberWindowMode(bool fullScreen, int scale);
