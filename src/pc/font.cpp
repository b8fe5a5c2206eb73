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
#include <unordered_map>

#include "pc/graphics.h"
#include "pc/graphics_internal.h"
#include "pc/line_raster.h"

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
    int8_t x, y;
};

struct Font {
    int bandTop = 0, bandBottom = 1;
    std::array<Glyph, 256> glyphs{};
    std::vector<Point> points;
};

Font font;
bool loaded = false;

// A row of a letter's ink, from where the letter is put.
struct InkRun {
    int16_t dy, x1, x2;
};

// Each letter is stroked once for each size, thickness and place within a
// whole step of the scale, and from then on copied row by row. A line of
// text is the same pixels as when every letter was stroked where it stands.
std::unordered_map<uint32_t, std::vector<InkRun>> preparedLetters;
size_t preparedRuns = 0;
// Far more than the game's texts need; past it the letters are made anew.
constexpr size_t preparedRunLimit = size_t{1} << 18;

// Where a line of each size lies when drawn top-justified at row y: the band
// from y + top to y + top + height. The band is scaled to the height; widths
// get a scale of their own, since the letters are narrow for their height.
// From size 2 on a letter of 17 units gets the size's average advance:
// Estonian text averages 16, so a long line stays inside count x advance,
// the width the toolkit clears for it. Size 1 is narrower still, so that the
// longest menu item, "Kiviheitemasinad", fits the 100-pixel menu column.
struct SizeMetrics {
    int top, height;
    // The horizontal scale, pixels per font unit, as a fraction: a letter
    // moved by xDen font units lands exactly xNum pixels further on (the
    // denominators are odd, so no point rounds from a half), which lets a
    // letter be stroked once for each of the xDen places it can take.
    int xNum, xDen;
    double xScale() const { return static_cast<double>(xNum) / xDen; }
};
constexpr std::array<SizeMetrics, 10> sizes{{
    {5, 20, 2, 5},
    {5, 23, 9, 17},
    {7, 25, 10, 17},
    {9, 32, 14, 17},
    {12, 40, 19, 17},
    {15, 49, 23, 17},
    {20, 60, 28, 17},
    {24, 73, 34, 17},
    {29, 90, 40, 17},
    {39, 118, 50, 17},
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
        next.points.push_back({static_cast<int8_t>(x), static_cast<int8_t>(y)});
    }
    font = std::move(next);
    loaded = true;
    preparedLetters.clear();
    preparedRuns = 0;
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

// How a size and the line thickness stroke the letters.
struct Pen {
    const SizeMetrics* metrics;
    double bandScale;
    int nibX, nibY;
    bool thickPen;    // the line thickness asked for
    bool thickLines;  // what the strokes are drawn with
};

Pen penFor(int size, int thickness) {
    const SizeMetrics& m = metricsOf(size);
    const double yScale = static_cast<double>(m.height) / (font.bandBottom - font.bandTop);
    // At the large sizes the parallel hairlines that make up a heavy stroke
    // come apart. A broad nib one font unit across, held at the slant of the
    // letters' hairlines, closes them again: heavy downstrokes, thin upstrokes.
    // It reaches up and to the right of each point; the band and the
    // justification leave room for it.
    Pen pen{&m, 0, 0, 0, thickness == ThickWidth, thickness == ThickWidth};
    if (yScale >= nibFromScale) {
        pen.nibX = std::max(1, static_cast<int>(std::lround(m.xScale())));
        pen.nibY = std::max(1, static_cast<int>(std::lround(yScale)));
    }
    // A pen three pixels wide closes up the small letters into blots; they
    // are drawn bold instead, with a pen one pixel wide doubled across.
    if (pen.thickLines && pen.nibX == 0 && pen.nibY == 0) {
        pen.thickLines = false;
        pen.nibX = 1;
    }
    pen.bandScale = static_cast<double>(m.height - pen.nibY) / (font.bandBottom - font.bandTop);
    return pen;
}

struct Segment {
    int x1, y1, x2, y2;
};

// The strokes of a letter put `place` font units right of a whole step, in
// pixels from the band's top at the left of that step.
std::vector<Segment> strokesOf(const Glyph& g, int place, const Pen& pen) {
    std::vector<Segment> segments;
    const double xScale = pen.metrics->xScale();
    bool inStroke = false, drawn = false;
    int lastX = 0, lastY = 0;
    for (size_t i = g.first; i < static_cast<size_t>(g.first) + g.count; ++i) {
        const Point& p = font.points[i];
        if (p.x == penUp) {
            if (inStroke && !drawn) segments.push_back({lastX, lastY, lastX, lastY});
            inStroke = false;
            continue;
        }
        const int px = static_cast<int>(std::lround((place - g.left + p.x) * xScale));
        const int py = static_cast<int>(std::lround((p.y - font.bandTop) * pen.bandScale));
        if (!inStroke) {
            inStroke = true;
            drawn = false;
        } else if (px != lastX || py != lastY) {
            segments.push_back({lastX, lastY, px, py});
            drawn = true;
        }
        lastX = px;
        lastY = py;
    }
    if (inStroke && !drawn) segments.push_back({lastX, lastY, lastX, lastY});
    return segments;
}

std::vector<InkRun> inkOf(const Glyph& g, int place, const Pen& pen) {
    const std::vector<Segment> segments = strokesOf(g, place, pen);
    if (segments.empty()) return {};
    // The nib reaches up and right, a thick line one pixel to each side.
    int left = segments[0].x1, right = left, top = segments[0].y1, bottom = top;
    for (const Segment& s : segments) {
        left = std::min({left, s.x1, s.x2});
        right = std::max({right, s.x1, s.x2});
        top = std::min({top, s.y1, s.y2});
        bottom = std::max({bottom, s.y1, s.y2});
    }
    left -= 1;
    right += pen.nibX + 1;
    top -= pen.nibY + 1;
    bottom += 1;
    const int width = right - left + 1;
    std::vector<uint8_t> ink(static_cast<size_t>(width) * static_cast<size_t>(bottom - top + 1));
    auto line = [&](int x1, int y1, int x2, int y2) {
        forEachLinePixel(x1, y1, x2, y2, pen.thickLines, [&](int x, int y) {
            ink[static_cast<size_t>(y - top) * static_cast<size_t>(width) + static_cast<size_t>(x - left)] =
                1;
        });
    };
    for (const Segment& s : segments) {
        line(s.x1, s.y1, s.x2, s.y2);
        // The nib's copies of a line step one pixel at a time, across or up,
        // so that no two of them touch only at corners and leave a chequer.
        int dx = 0, dy = 0;
        while (dx < pen.nibX || dy < pen.nibY) {
            if (dy * pen.nibX >= dx * pen.nibY && dx < pen.nibX)
                ++dx;
            else
                ++dy;
            line(s.x1 + dx, s.y1 - dy, s.x2 + dx, s.y2 - dy);
        }
    }
    std::vector<InkRun> runs;
    for (int y = top; y <= bottom; ++y) {
        const uint8_t* row = &ink[static_cast<size_t>(y - top) * static_cast<size_t>(width)];
        for (int x = 0; x < width;) {
            if (!row[x]) {
                ++x;
                continue;
            }
            const int from = x;
            while (x < width && row[x]) ++x;
            runs.push_back({static_cast<int16_t>(y), static_cast<int16_t>(from + left),
                            static_cast<int16_t>(x - 1 + left)});
        }
    }
    return runs;
}

const std::vector<InkRun>& preparedLetter(unsigned char c, int size, int place, const Pen& pen) {
    const uint32_t key =
        ((static_cast<uint32_t>(size) * 2 + (pen.thickPen ? 1 : 0)) * 32 + static_cast<uint32_t>(place)) *
            256 +
        c;
    auto found = preparedLetters.find(key);
    if (found != preparedLetters.end()) return found->second;
    if (preparedRuns > preparedRunLimit) {
        preparedLetters.clear();
        preparedRuns = 0;
    }
    std::vector<InkRun> runs = inkOf(font.glyphs[c], place, pen);
    runs.shrink_to_fit();
    preparedRuns += runs.size();
    return preparedLetters.emplace(key, std::move(runs)).first->second;
}

}  // namespace

int strokedTextWidth(const std::string& text, int size) {
    if (!loaded) return 0;
    return static_cast<int>(std::lround(unitsOf(text) * metricsOf(size).xScale()));
}

// Vertically, TopText puts the top of the band at y + top as in the metrics;
// BottomText puts the bottom of the descenders on row y, VCenterText the
// middle of the band.
void strokeText(int x, int y, const std::string& text, int size, int horiz, int vert) {
    if (!loaded) return;
    size = std::clamp(size, 1, 10);
    const Pen pen = penFor(size, getLineThickness());
    const SizeMetrics& m = *pen.metrics;
    const int width = strokedTextWidth(text, size);
    int originX = x;
    if (horiz == CenterText)
        originX = x - (width + pen.nibX) / 2;
    else if (horiz == RightText)
        originX = x - width - pen.nibX;
    int bandY = y + m.top;
    if (vert == BottomText)
        bandY = y - m.height;
    else if (vert == VCenterText)
        bandY = y - m.height / 2;
    bandY += pen.nibY;

    // A letter lands on a whole pixel once every xDen font units; between
    // those steps it takes one of xDen places, each stroked once.
    int units = 0;  // font units from the start of the text
    for (unsigned char c : text) {
        const Glyph& g = font.glyphs[c];
        const int steps = units / m.xDen;
        const int stepX = originX + steps * m.xNum;
        for (const InkRun& run : preparedLetter(c, size, units - steps * m.xDen, pen))
            plotRow(bandY + run.dy, stepX + run.x1, stepX + run.x2);
        units += g.right - g.left;
    }
}
