// SPDX-License-Identifier: GPL-3.0-or-later
// The pixels of a line, shared by the screen's line() and the font, which
// prepares its letters off screen: both must set exactly the same pixels.
#pragma once

#include <cstdlib>

// One-pixel line from Bresenham, from (x1, y1) to (x2, y2) inclusive.
template <typename Plot>
void forEachThinLinePixel(int x1, int y1, int x2, int y2, Plot&& plot) {
    const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        plot(x1, y1);
        if (x1 == x2 && y1 == y2) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x1 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y1 += sy;
        }
    }
}

// A thick line is three one-pixel lines side by side across its minor axis.
template <typename Plot>
void forEachLinePixel(int x1, int y1, int x2, int y2, bool thick, Plot&& plot) {
    forEachThinLinePixel(x1, y1, x2, y2, plot);
    if (!thick) return;
    if (std::abs(x2 - x1) >= std::abs(y2 - y1)) {
        forEachThinLinePixel(x1, y1 - 1, x2, y2 - 1, plot);
        forEachThinLinePixel(x1, y1 + 1, x2, y2 + 1, plot);
    } else {
        forEachThinLinePixel(x1 - 1, y1, x2 - 1, y2, plot);
        forEachThinLinePixel(x1 + 1, y1, x2 + 1, y2, plot);
    }
}
