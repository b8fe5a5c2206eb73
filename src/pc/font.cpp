// SPDX-License-Identifier: GPL-3.0-or-later
// GOTH.CHR reader and the stroked text.
//
// Layout (little-endian; coordinates are signed bytes in font units, y down):
//   8 bytes   signature "SVFONT1" 0x1A
//   u16 N     notice length, then N bytes of notice text
//   i8, i8    band top and band bottom (capital top to descender bottom)
//   u16       glyph count, 256: one glyph per code page 437 byte
//   u16 P     point count
//   256 x 6   glyphs: u16 first point, u16 points, i8 left, i8 right
//   P x 2     points: i8 x, i8 y; x = -128 lifts the pen
// and nothing after the points. The file is outside input: every count and
// offset is checked before the font replaces the one in use.
#include "pc/font.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "pc/graphics.h"

namespace {

constexpr int penUp = -128;
// Accents and the odd bracket reach a little past the band; anything much
// further is a damaged file.
constexpr int coordinateLimit = 64;
// Below this many pixels per font unit the hairlines of a heavy stroke still
// touch, and the letters need no nib.
constexpr double nibFromScale = 1.1;

struct Glyph {
    uint16_t first = 0;
    uint16_t count = 0;
    int left = 0, right = 0;
};

struct Point {
    int x, y;
};

struct Font {
    int bandTop = 0, bandBottom = 1;
    std::array<Glyph, 256> glyphs{};
    std::vector<Point> points;
};

Font font;
bool loaded = false;

// Where a line of each size lies when drawn top-justified at row y: the band
// from y + top to y + top + height. The band is scaled to the height; widths
// get a scale of their own, since the letters are narrow for their height.
// From size 2 on a letter of 17 units gets the size's average advance:
// Estonian text averages 16, so a long line stays inside count x advance,
// the width the toolkit clears for it. Size 1 is narrower still, so that the
// longest menu item, "Kiviheitemasinad", fits the 100-pixel menu column.
struct SizeMetrics {
    int top, height;
    double xScale;
};
constexpr std::array<SizeMetrics, 10> sizes{{
    {5, 20, 0.400},
    {5, 23, 9 / 17.0},
    {7, 25, 10 / 17.0},
    {9, 32, 14 / 17.0},
    {12, 40, 19 / 17.0},
    {15, 49, 23 / 17.0},
    {20, 60, 28 / 17.0},
    {24, 73, 34 / 17.0},
    {29, 90, 40 / 17.0},
    {39, 118, 50 / 17.0},
}};

const SizeMetrics& metricsOf(int size) {
    return sizes[static_cast<size_t>(std::clamp(size, 1, 10) - 1)];
}

class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    bool has(size_t n) const { return bytes_.size() - pos_ >= n; }
    size_t left() const { return bytes_.size() - pos_; }
    int u8() { return bytes_[pos_++]; }
    int i8() { return static_cast<int8_t>(bytes_[pos_++]); }
    int u16() {
        const int lo = u8();
        return lo | (u8() << 8);
    }
    void skip(size_t n) { pos_ += n; }

private:
    const std::vector<uint8_t>& bytes_;
    size_t pos_ = 0;
};

std::string hexByte(int value) {
    const char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[(value >> 4) & 15] + digits[value & 15];
}

}  // namespace

bool loadFont(const std::vector<uint8_t>& bytes, std::string& error) {
    Reader in(bytes);
    static const uint8_t signature[8] = {'S', 'V', 'F', 'O', 'N', 'T', '1', 0x1A};
    if (!in.has(10)) {
        error = "file too short for a font";
        return false;
    }
    for (uint8_t expected : signature) {
        if (in.u8() != expected) {
            error = "not a Sirvetu font (bad signature)";
            return false;
        }
    }
    const size_t noticeLength = static_cast<size_t>(in.u16());
    if (!in.has(noticeLength)) {
        error = "truncated in the notice";
        return false;
    }
    in.skip(noticeLength);
    if (!in.has(6)) {
        error = "truncated in the header";
        return false;
    }
    Font next;
    next.bandTop = in.i8();
    next.bandBottom = in.i8();
    if (next.bandBottom <= next.bandTop) {
        error = "band bottom not below band top";
        return false;
    }
    const int glyphCount = in.u16();
    if (glyphCount != 256) {
        error = "has " + std::to_string(glyphCount) + " glyphs, expected 256";
        return false;
    }
    const size_t pointCount = static_cast<size_t>(in.u16());
    const size_t expected = 256 * 6 + pointCount * 2;
    if (in.left() < expected) {
        error = "truncated: " + std::to_string(expected - in.left()) + " bytes missing";
        return false;
    }
    if (in.left() > expected) {
        error = std::to_string(in.left() - expected) + " bytes after the last point";
        return false;
    }
    for (int c = 0; c < 256; ++c) {
        Glyph& g = next.glyphs[static_cast<size_t>(c)];
        g.first = static_cast<uint16_t>(in.u16());
        g.count = static_cast<uint16_t>(in.u16());
        g.left = in.i8();
        g.right = in.i8();
        if (static_cast<size_t>(g.first) + g.count > pointCount) {
            error = "glyph " + hexByte(c) + " has points past the end of the point data";
            return false;
        }
        if (g.right < g.left) {
            error = "glyph " + hexByte(c) + " has a negative width";
            return false;
        }
    }
    next.points.reserve(pointCount);
    for (size_t i = 0; i < pointCount; ++i) {
        const int x = in.i8();
        const int y = in.i8();
        if (x != penUp && (std::abs(x) > coordinateLimit || std::abs(y) > coordinateLimit)) {
            error = "point " + std::to_string(i) + " lies far outside the letters";
            return false;
        }
        next.points.push_back({x, y});
    }
    font = std::move(next);
    loaded = true;
    return true;
}

bool fontLoaded() {
    return loaded;
}

namespace {

int unitsOf(const std::string& text) {
    int units = 0;
    for (unsigned char c : text) units += font.glyphs[c].right - font.glyphs[c].left;
    return units;
}

}  // namespace

int strokedTextWidth(const std::string& text, int size) {
    if (!loaded) return 0;
    return static_cast<int>(std::lround(unitsOf(text) * metricsOf(size).xScale));
}

// Vertically, TopText puts the top of the band at y + top as in the metrics;
// BottomText puts the bottom of the descenders on row y, VCenterText the
// middle of the band.
void strokeText(int x, int y, const std::string& text, int size, int horiz, int vert) {
    if (!loaded) return;
    const SizeMetrics& m = metricsOf(size);
    const double yScale = static_cast<double>(m.height) / (font.bandBottom - font.bandTop);
    const int width = strokedTextWidth(text, size);
    // At the large sizes the parallel hairlines that make up a heavy stroke
    // come apart. A broad nib one font unit across, held at the slant of the
    // letters' hairlines, closes them again: heavy downstrokes, thin upstrokes.
    // It reaches up and to the right of each point; the band and the
    // justification leave room for it.
    int nibX = 0, nibY = 0;
    if (yScale >= nibFromScale) {
        nibX = std::max(1, static_cast<int>(std::lround(m.xScale)));
        nibY = std::max(1, static_cast<int>(std::lround(yScale)));
    }
    // A pen three pixels wide closes up the small letters into blots; they
    // are drawn bold instead, with a pen one pixel wide doubled across.
    const int thickness = getLineThickness();
    const bool boldInstead = thickness == ThickWidth && nibX == 0 && nibY == 0;
    if (boldInstead) {
        setLineStyle(SolidLn, 0, NormWidth);
        nibX = 1;
    }
    const double bandScale = static_cast<double>(m.height - nibY) / (font.bandBottom - font.bandTop);
    // The nib's copies of a line step one pixel at a time, across or up, so
    // that no two of them touch only at corners and leave a chequer between.
    auto stroke = [&](int x1, int y1, int x2, int y2) {
        line(x1, y1, x2, y2);
        int dx = 0, dy = 0;
        while (dx < nibX || dy < nibY) {
            if (dy * nibX >= dx * nibY && dx < nibX)
                ++dx;
            else
                ++dy;
            line(x1 + dx, y1 - dy, x2 + dx, y2 - dy);
        }
    };

    int originX = x;
    if (horiz == CenterText)
        originX = x - (width + nibX) / 2;
    else if (horiz == RightText)
        originX = x - width - nibX;
    int bandY = y + m.top;
    if (vert == BottomText)
        bandY = y - m.height;
    else if (vert == VCenterText)
        bandY = y - m.height / 2;
    bandY += nibY;

    int pen = 0;  // font units from the start of the text
    for (unsigned char c : text) {
        const Glyph& g = font.glyphs[c];
        const int glyphX = pen - g.left;
        pen += g.right - g.left;
        bool inStroke = false, drawn = false;
        int lastX = 0, lastY = 0;
        for (size_t i = g.first; i < static_cast<size_t>(g.first) + g.count; ++i) {
            const Point& p = font.points[i];
            if (p.x == penUp) {
                if (inStroke && !drawn) stroke(lastX, lastY, lastX, lastY);
                inStroke = false;
                continue;
            }
            const int px = originX + static_cast<int>(std::lround((glyphX + p.x) * m.xScale));
            const int py = bandY + static_cast<int>(std::lround((p.y - font.bandTop) * bandScale));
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
    if (boldInstead) setLineStyle(SolidLn, 0, thickness);
}
