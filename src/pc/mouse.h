// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse driver, interrupt 33h functions 0-3.
#pragma once

#include <cstdint>

// Function 0: true when a driver answers.
bool mouseDriverReset();
// Functions 1 and 2: the driver's cursor flag starts at -1; show raises it to
// at most 0, hide lowers it; the cursor is visible at 0.
void mouseDriverShow();
void mouseDriverHide();
// Function 3: position in screen pixels, buttons bit 0 left, bit 1 right.
void mouseDriverRead(uint16_t& x, uint16_t& y, uint16_t& buttons);
bool mouseCursorVisible();

// The state the driver reports, as the backend and the session set it.
void setMouseState(uint16_t x, uint16_t y, uint16_t buttons);
uint16_t mouseX();
uint16_t mouseY();
uint16_t mouseButtons();
void resetMouse();
