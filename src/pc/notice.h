// SPDX-License-Identifier: GPL-3.0-or-later
// A word to the player from outside the game (F12's picture was kept), shown
// over the screen without being part of it.
#pragma once

#include <cstdint>
#include <vector>

// Pixels shown over the screen at (x, y), `width` wide, row by row, for
// `milliseconds` or until the game draws under them: the screen as the game
// holds it (the frame, the shots, the hashes, a replay) never has them.
void showNotice(int x, int y, int width, std::vector<uint8_t> pixels, unsigned milliseconds);
