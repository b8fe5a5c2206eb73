// SPDX-License-Identifier: GPL-3.0-or-later
// Lines and stroked letters drawn the plain way, pixel by pixel through
// putPixel, for comparison with the screen's own faster drawing: both must
// set exactly the same pixels.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc/graphics.h"

inline void referenceThinLine(int x1, int y1, int x2, int y2, int colour) {
    int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        putPixel(x1, y1, colour);
        if (x1 == x2 && y1 == y2) break;
        int e2 = 2 * err;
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

// A thick line: three one-pixel lines side by side across the minor axis.
inline void referenceLine(int x1, int y1, int x2, int y2, bool thick, int colour) {
    referenceThinLine(x1, y1, x2, y2, colour);
    if (!thick) return;
    if (std::abs(x2 - x1) >= std::abs(y2 - y1)) {
        referenceThinLine(x1, y1 - 1, x2, y2 - 1, colour);
        referenceThinLine(x1, y1 + 1, x2, y2 + 1, colour);
    } else {
        referenceThinLine(x1 - 1, y1, x2 - 1, y2, colour);
        referenceThinLine(x1 + 1, y1, x2 + 1, y2, colour);
    }
}

// An arc as the midpoint circle (or, thick, the band from radius - 1.5 to
// radius + 1.5) with each point's angle measured: counter-clockwise from 3
// o'clock, y up, both limits inclusive, the end wrapping through 360.
inline void referenceArc(int cx, int cy, int start, int end, int radius, bool thick, bool full, int colour) {
    if (radius < 0) return;
    start = (start % 360 + 360) % 360;
    end = (end % 360 + 360) % 360;
    auto takes = [&](int dx, int dy) {
        if (full) return true;
        double angle =
            std::atan2(static_cast<double>(-dy), static_cast<double>(dx)) * 180.0 / 3.14159265358979323846;
        if (angle < 0) angle += 360;
        double s = start, e = end;
        while (e < s) e += 360;
        while (angle < s) angle += 360;
        return angle <= e + 1e-9;
    };
    if (thick) {
        const double inner = std::max(0.0, radius - 1.5), outer = radius + 1.5;
        for (int dy = -radius - 2; dy <= radius + 2; ++dy) {
            for (int dx = -radius - 2; dx <= radius + 2; ++dx) {
                const double d = std::sqrt(static_cast<double>(dx * dx + dy * dy));
                if (d >= inner && d < outer && takes(dx, dy)) putPixel(cx + dx, cy + dy, colour);
            }
        }
        return;
    }
    int x = radius, y = 0, err = 1 - radius;
    auto put = [&](int dx, int dy) {
        if (takes(dx, dy)) putPixel(cx + dx, cy + dy, colour);
    };
    while (x >= y) {
        put(x, y), put(y, x), put(-y, x), put(-x, y);
        put(-x, -y), put(-y, -x), put(y, -x), put(x, -y);
        ++y;
        if (err < 0) {
            err += 2 * y + 1;
        } else {
            --x;
            err += 2 * (y - x) + 1;
        }
    }
}

// GOTH.CHR as its layout describes it, read without the font's checks: the
// tests give it only the real file.
struct ReferenceFont {
    struct Glyph {
        int first, count, left, right;
    };
    int bandTop = 0, bandBottom = 1;
    std::vector<Glyph> glyphs;
    std::vector<int> xs, ys;
};

inline ReferenceFont referenceFont(const std::vector<uint8_t>& b) {
    ReferenceFont f;
    size_t at = 10 + (b[8] | (b[9] << 8));
    auto i8 = [&] { return static_cast<int>(static_cast<int8_t>(b[at++])); };
    auto u16 = [&] {
        const int v = b[at] | (b[at + 1] << 8);
        at += 2;
        return v;
    };
    f.bandTop = i8();
    f.bandBottom = i8();
    u16();  // 256 glyphs
    const int points = u16();
    for (int c = 0; c < 256; ++c) {
        const int first = u16(), count = u16(), left = i8(), right = i8();
        f.glyphs.push_back({first, count, left, right});
    }
    for (int i = 0; i < points; ++i) {
        f.xs.push_back(i8());
        f.ys.push_back(i8());
    }
    return f;
}

// Each letter stroked where it stands, every point scaled and rounded on its
// own: the band's top and height of each size and the width scale (pixels
// per font unit), with a broad nib from 1.1 pixels per unit up, and small
// letters bold under a thick pen.
inline void referenceText(const ReferenceFont& f, int x, int y, const std::string& text, int size, int horiz,
                          int vert, bool thickPen, int colour) {
    struct Size {
        int top, height;
        double xScale;
    };
    static const Size sizes[10] = {{5, 20, 0.400},      {5, 23, 9 / 17.0},   {7, 25, 10 / 17.0},
                                   {9, 32, 14 / 17.0},  {12, 40, 19 / 17.0}, {15, 49, 23 / 17.0},
                                   {20, 60, 28 / 17.0}, {24, 73, 34 / 17.0}, {29, 90, 40 / 17.0},
                                   {39, 118, 50 / 17.0}};
    const Size& m = sizes[size - 1];
    const int band = f.bandBottom - f.bandTop;
    const double yScale = static_cast<double>(m.height) / band;
    int units = 0;
    for (unsigned char c : text) units += f.glyphs[c].right - f.glyphs[c].left;
    const int width = static_cast<int>(std::lround(units * m.xScale));
    int nibX = 0, nibY = 0;
    if (yScale >= 1.1) {
        nibX = std::max(1, static_cast<int>(std::lround(m.xScale)));
        nibY = std::max(1, static_cast<int>(std::lround(yScale)));
    }
    bool thick = thickPen;
    if (thick && nibX == 0 && nibY == 0) {
        thick = false;
        nibX = 1;
    }
    const double bandScale = static_cast<double>(m.height - nibY) / band;
    auto stroke = [&](int x1, int y1, int x2, int y2) {
        referenceLine(x1, y1, x2, y2, thick, colour);
        int dx = 0, dy = 0;
        while (dx < nibX || dy < nibY) {
            if (dy * nibX >= dx * nibY && dx < nibX)
                ++dx;
            else
                ++dy;
            referenceLine(x1 + dx, y1 - dy, x2 + dx, y2 - dy, thick, colour);
        }
    };
    int originX = x;
    if (horiz == CenterText) originX = x - (width + nibX) / 2;
    if (horiz == RightText) originX = x - width - nibX;
    int bandY = y + m.top;
    if (vert == BottomText) bandY = y - m.height;
    if (vert == VCenterText) bandY = y - m.height / 2;
    bandY += nibY;
    int pen = 0;
    for (unsigned char c : text) {
        const ReferenceFont::Glyph& g = f.glyphs[c];
        const int glyphX = pen - g.left;
        pen += g.right - g.left;
        bool inStroke = false, drawn = false;
        int lastX = 0, lastY = 0;
        for (int i = g.first; i < g.first + g.count; ++i) {
            if (f.xs[i] == -128) {
                if (inStroke && !drawn) stroke(lastX, lastY, lastX, lastY);
                inStroke = false;
                continue;
            }
            const int px = originX + static_cast<int>(std::lround((glyphX + f.xs[i]) * m.xScale));
            const int py = bandY + static_cast<int>(std::lround((f.ys[i] - f.bandTop) * bandScale));
            if (!inStroke) {
                inStroke = true;
                drawn = false;
            } else if (px != lastX || py != lastY) {
                stroke(lastX, lastY, px, py);
                drawn = true;
            }
            lastX = px;
            lastY = py;
        }
        if (inStroke && !drawn) stroke(lastX, lastY, lastX, lastY);
    }
}
