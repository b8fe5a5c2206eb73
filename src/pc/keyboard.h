// SPDX-License-Identifier: GPL-3.0-or-later
// The PC's keyboard buffer.
#pragma once

#include <cstdint>

#include "pc/key_codes.h"

// BIOS-like buffer of 16 codes: an ordinary key gives its character code, an
// extended key gives 0 and then its scan code.
bool keyPressed();
uint8_t readKey();
