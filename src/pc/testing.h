// SPDX-License-Identifier: GPL-3.0-or-later
// What tests reach into in the PC: chosen random draws. Only tests include
// this, and the PC's own files; game code never calls any of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "pc/backend.h"

// The next calls of randomBelow with n > 0 return these values (each taken
// modulo n) before the generator goes on. Seeding drops any that are left.
void forceRandomDraws(std::initializer_list<uint32_t> values);
size_t forcedDrawsLeft();

// The screen as the backend is handed it: the game's, and a notice over it
// while one stands.
Screen screenAsShown();
