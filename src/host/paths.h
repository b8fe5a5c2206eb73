// SPDX-License-Identifier: GPL-3.0-or-later
// The folders the game's files are in, set once the command line is read:
// the file look-ups need them before any backend starts.
#pragma once

#include <string>

struct Folders {
    std::string data;  // the fifteen data files
    std::string save;  // the player's saved games and screenshots
    // A new file reaches the disk before it takes the old one's name. A
    // power cut is what that guards against; a headless run is a test or a
    // replay, and a killed process loses nothing the kernel already holds.
    bool durable = true;
};

void setFolders(const Folders& folders);
const Folders& folders();
