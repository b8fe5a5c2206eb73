// SPDX-License-Identifier: GPL-3.0-or-later
// The game's one random generator. Seeded once, so a seed replays a game.
#pragma once

#include <cstdint>

void seedRandom(uint32_t seed);
// Uniform over 0..n-1; 0 when n is 0.
uint32_t randomBelow(uint32_t n);
