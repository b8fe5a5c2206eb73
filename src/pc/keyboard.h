// SPDX-License-Identifier: GPL-3.0-or-later
// The PC's keyboard buffer.
#pragma once

#include <cstdint>

#include "pc/key_codes.h"

// BIOS-like buffer of 16 codes: an ordinary key gives its character code, an
// extended key gives 0 and then its scan code.
bool keyPressed();
uint8_t readKey();

// The buffer as the backend and the session fill it.
void pushKeyCode(uint8_t code);          // one byte into the buffer; a full buffer drops it
void pushExtendedKey(uint8_t scanCode);  // 0, then the scan code
int keyBufferCount();
// The buffer's codes, oldest first; gives how many.
int keyBufferCodes(uint8_t codes[16]);
void resetKeyboard();
