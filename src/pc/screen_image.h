// SPDX-License-Identifier: GPL-3.0-or-later
// The picture a Screen shows, for whoever keeps or hashes it: a backend's F12,
// a script's shot, a replay's marks.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/backend.h"

// Every pixel in its shown colour, rows top down, `channels` bytes a pixel
// (3 RGB, or 4 RGBA with the fourth left as it is), the cursor drawn over
// them when it is visible.
void screenPixels(const Screen& screen, uint8_t* out, int channels);
// The same as a new RGB image.
std::vector<uint8_t> screenRgb(const Screen& screen);
// The cursor alone, over a picture of the screen's size.
void drawCursor(const Screen& screen, uint8_t* out, int channels);
// FNV-1a, 64 bits, of the colours pixel by pixel, the cursor left out:
// unlike a PNG's bytes it does not change with the encoder.
uint64_t screenHash(const Screen& screen);
