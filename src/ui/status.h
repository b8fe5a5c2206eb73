// SPDX-License-Identifier: GPL-3.0-or-later
// The status line, timed messages and the one pop-up window.
#pragma once

#include <cstdint>
#include <string>

#include "ui/picture.h"

// The pop-up window's ground; texts that change in a window are cleared to it.
constexpr uint8_t windowColour = 3;

extern PictureBuffer windowSave;
extern uint16_t windowSaveSize;

void showStatus(const std::string& text);
// F12's word that the picture was kept, on the status line of the screen as
// shown, for as long as a message stands; the game's screen never holds it.
void showPictureKept();
void showMessage(const std::string& text);
void openWindow(int x1, int y1, int x2, int y2);
void closeWindow(int x1, int y1);
