// SPDX-License-Identifier: GPL-3.0-or-later
// The player's settings file: how the window was left, which the saved games
// do not keep. Only the SDL backend's runs read and write it; a headless run
// never looks at it, so no test depends on the user's own settings.
#pragma once

#include <string>
#include <vector>

struct Settings {
    bool fullScreen = true;
    int scale = 0;  // a window's whole scale, 0 for the largest that fits
    bool mute = false;
    std::string language;       // "et" or "en"; empty when the file names none
    bool recordAlways = false;  // record = always: every game is recorded
    // The file's own lines, comments and keys of other versions included, so
    // that writing the window's mode back loses none of them.
    std::vector<std::string> lines;
    // scale = whole: whole steps in full screen too, never the smooth fit.
    bool wholeScale = false;
};

// $XDG_CONFIG_HOME/sirvetu/sirvetu.conf, else ~/.config/sirvetu/sirvetu.conf;
// empty when neither folder is known.
std::string settingsPath();
// False with the fault and its line when the text is no settings file at all
// (a line that is not key = value). A key this version does not know, or a
// value it does not take, is named in `unused` with its line and left out of
// the settings; its line stays in `lines`.
[[nodiscard]] bool parseSettings(const std::string& text, Settings& settings,
                                 std::vector<std::string>& unused, std::string& error);
// The file's lines with fullscreen and scale set to the settings' (added when
// missing), or a file of its own when there are no lines.
std::string formatSettings(const Settings& settings);
// Reads the file at `path` into `settings`: false, and `settings` as it
// was, when it is missing or cannot be read or parsed (named on stderr in one
// line). Each line it does not use is named once. Later window changes are
// written back there.
bool loadSettings(const std::string& path, Settings& settings);
// The player put the window in this mode, or resized it to a window of that
// scale: the file is written when that differs from what it holds.
void rememberWindowMode(bool fullScreen, int scale);
