// SPDX-License-Identifier: GPL-3.0-or-later
// What a fill of the campaign map reaches: 4-connected from the seeds, up
// to the outline colour, as paintCounty floods.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "campaign/main_screen.h"
#include "campaign/state.h"
#include "pc/graphics.h"

// Flood fill with a stack of pixel indexes instead of recursion: reach marks a pixel and stacks
// it, and the loop pops one and tries its four neighbours until the stack is empty. A seed off the
// screen or on the outline adds nothing. The form for a single seed passes it on as a list of one.
inline std::vector<bool> fillArea(const std::vector<uint8_t>& p, std::initializer_list<Point> seeds) {
    std::vector<bool> in(p.size(), false);
    std::vector<int> todo;
    auto reach = [&](int x, int y) {
        if (x < 0 || x >= screenWidth || y < 0 || y >= screenHeight) return;
        const int i = y * screenWidth + x;
        if (in[static_cast<size_t>(i)] || p[static_cast<size_t>(i)] == outlineColour) return;
        // Marked when stacked, not when popped, so a pixel is stacked at most once and the loop
        // must end.
        in[static_cast<size_t>(i)] = true;
        todo.push_back(i);
    };
    for (Point s : seeds) reach(s.x, s.y);
    while (!todo.empty()) {
        const int i = todo.back();
        todo.pop_back();
        const int x = i % screenWidth, y = i / screenWidth;
        reach(x - 1, y);
        reach(x + 1, y);
        reach(x, y - 1);
        reach(x, y + 1);
    }
    return in;
}

inline std::vector<bool> fillArea(const std::vector<uint8_t>& p, Point seed) {
    return fillArea(p, {seed});
}
