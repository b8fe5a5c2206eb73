// SPDX-License-Identifier: GPL-3.0-or-later
// The stroked gothic font read from GOTH.CHR. The graphics layer calls these;
// game code draws text with outTextXY.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Parses GOTH.CHR. On failure returns false with a message saying what is wrong.
bool loadFont(const std::vector<uint8_t>& bytes, std::string& error);
bool fontLoaded();

// Strokes `text` (code page 437 bytes) at size 1..10 with the graphics layer's
// line() in the current colour and thickness. (x, y) is the reference point
// for the given justification (horiz 0 left, 1 centre, 2 right; vert 2 top).
void strokeText(int x, int y, const std::string& text, int size, int horiz, int vert);
// Width in pixels of `text` at `size`.
int strokedTextWidth(const std::string& text, int size);
