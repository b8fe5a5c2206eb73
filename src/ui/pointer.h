// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse module, waiting for a pointer choice, and the timed pause.
#pragma once

#include <cstdint>

extern bool mousePresent;

void mouseReset();
void mouseShow();
void mouseHide();
void mouseRead(uint16_t& x, uint16_t& y, bool& left, bool& right);
// Presses of each button that mouseRead has seen begin. A button found down
// with the count unchanged since an earlier look is still the same press, so
// that a press can be made to act once.
uint32_t mouseLeftPresses();
uint32_t mouseRightPresses();
bool isArrowKey(uint8_t key);
// Enter, Esc and the four arrows: the keys that end a pointer wait.
bool isPointerKey(uint8_t key);
void trackPointer(uint8_t& key, bool& clicked, uint16_t& x, uint16_t& y, uint8_t pressIsClick);
void waitSeconds(uint16_t seconds);
