// SPDX-License-Identifier: GPL-3.0-or-later
#include "pc/graphics.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string_view>
#include <vector>

#include "host/files.h"
#include "pc/font.h"
#include "pc/graphics_internal.h"
#include "pc/line_raster.h"
#include "pc/trace_internal.h"

namespace {

struct GraphicsState {
    bool active = false;
    uint8_t pixels[screenHeight][screenWidth] = {};
    uint8_t egaColours[64][3] = {};
    uint8_t defaultPalette[16] = {};
    uint8_t palette[16] = {};
    int background = 0;
    int colour = 15;
    int thickness = NormWidth;
    uint8_t fillPattern[8] = {};
    int fillColour = 15;
    uint8_t userPattern[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    int textSize = 1;
    int textHoriz = LeftText;
    int textVert = TopText;
    uint32_t generation = 1;
    uint8_t shown[16][3] = {};  // RGB of each index as the palette shows it now
};

GraphicsState g;

// The fixed fill styles, 8x8, most significant bit leftmost.
const uint8_t fillPatterns[12][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // empty
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // solid
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},  // lines
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // light slashes
    {0xE0, 0xC1, 0x83, 0x07, 0x0E, 0x1C, 0x38, 0x70},  // slashes
    {0xF0, 0x78, 0x3C, 0x1E, 0x0F, 0x87, 0xC3, 0xE1},  // backslashes
    {0xA5, 0xD2, 0x69, 0xB4, 0x5A, 0x2D, 0x96, 0x4B},  // light backslashes
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // hatch
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // cross hatch
    {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},  // interleave
    {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},  // wide dots
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},  // close dots
};

inline bool onScreen(int x, int y) {
    return x >= 0 && y >= 0 && x < screenWidth && y < screenHeight;
}

inline void plot(int x, int y, int c) {
    if (onScreen(x, y)) g.pixels[y][x] = static_cast<uint8_t>(c & 15);
}

inline uint8_t patternPixel(int x, int y) {
    return ((g.fillPattern[y & 7] >> (7 - (x & 7))) & 1) ? static_cast<uint8_t>(g.fillColour) : 0;
}

void touch() {
    ++g.generation;
}

// Every poll hands the backend the colours shown; they change only here.
void paletteChanged() {
    for (int i = 0; i < 16; ++i) {
        const int ega = i == 0 ? g.palette[g.background] : g.palette[i];
        std::memcpy(g.shown[i], g.egaColours[ega], 3);
    }
}

// Pixels from..to of a row in a pattern's eight colours, which repeat every
// eight pixels from the screen's left edge: eight at a time where aligned.
void paintPatternRow(uint8_t* pixels, int from, int to, const uint8_t colours[8]) {
    int x = from;
    for (; x <= to && (x & 7) != 0; ++x) pixels[x] = colours[x & 7];
    uint64_t word = 0;
    std::memcpy(&word, colours, 8);
    for (; x + 7 <= to; x += 8) std::memcpy(pixels + x, &word, 8);
    for (; x <= to; ++x) pixels[x] = colours[x & 7];
}

// Eight pixels that a fill may take: none painted yet, none the border.
bool eightOpen(const uint8_t* pixels, uint8_t border) {
    constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    uint64_t word = 0;
    std::memcpy(&word, pixels, 8);
    if (word & highs) return false;
    const uint64_t borders = word ^ (ones * border);  // a zero byte where the border is
    return ((borders - ones) & ~borders & highs) == 0;
}

// Eight pixels at a time: byte by byte this is most of a large fill's cost.
void clearPaintedMarks(uint8_t* pixels, int count) {
    constexpr uint64_t colourBits = 0x0F0F0F0F0F0F0F0Full;
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, pixels + i, 8);
        word &= colourBits;
        std::memcpy(pixels + i, &word, 8);
    }
    for (; i < count; ++i) pixels[i] &= 15;
}

bool lineOnScreen(int x1, int y1, int x2, int y2, int margin) {
    return std::min(x1, x2) >= margin && std::min(y1, y2) >= margin &&
           std::max(x1, x2) < screenWidth - margin && std::max(y1, y2) < screenHeight - margin;
}

void drawLine(int x1, int y1, int x2, int y2) {
    const bool thick = g.thickness == ThickWidth;
    const auto c = static_cast<uint8_t>(g.colour);
    if (y1 == y2 && !thick) {
        plotRow(y1, std::min(x1, x2), std::max(x1, x2));
    } else if (lineOnScreen(x1, y1, x2, y2, thick ? 1 : 0)) {
        // A line lies within the box of its ends: inside the screen with
        // them, it needs no clipping.
        forEachLinePixel(x1, y1, x2, y2, thick, [c](int x, int y) { g.pixels[y][x] = c; });
    } else {
        forEachLinePixel(x1, y1, x2, y2, thick, [c](int x, int y) { plot(x, y, c); });
    }
}

bool angleInArc(double angle, int start, int end) {
    // Both limits inclusive; an end below the start wraps through 360.
    double s = start, e = end;
    while (e < s) e += 360;
    while (angle < s) angle += 360;
    return angle <= e + 1e-9;
}

double pointAngle(int dx, int dy) {
    double a = std::atan2(static_cast<double>(-dy), static_cast<double>(dx)) * 180.0 / std::numbers::pi;
    return a < 0 ? a + 360 : a;
}

// Where a point lies in half quarter turns: 2k on the ray at k * 90 degrees,
// 2k + 1 strictly between it and the next. The centre counts as 0 degrees.
int halfQuarters(int dx, int dy) {
    const int up = -dy;
    if (up == 0) return dx >= 0 ? 0 : 4;
    if (dx == 0) return up > 0 ? 2 : 6;
    if (up > 0) return dx > 0 ? 1 : 3;
    return dx < 0 ? 5 : 7;
}

// Which points of the circle an arc takes. The frames' corners are quarters
// between the axes, and for them whole numbers give what the angle would,
// points on the axes included; other arcs measure each point's angle.
struct ArcSpan {
    bool full, quarters;
    int start, end;  // degrees, or half quarters
    bool takes(int dx, int dy) const {
        if (full) return true;
        if (!quarters) return angleInArc(pointAngle(dx, dy), start, end);
        int at = halfQuarters(dx, dy);
        while (at < start) at += 8;
        return at <= end;
    }
};

ArcSpan arcSpan(int start, int end, bool full) {
    if (full) return {true, false, 0, 0};
    start %= 360;
    if (start < 0) start += 360;
    end %= 360;
    if (end < 0) end += 360;
    if (start % 90 != 0 || end % 90 != 0) return {false, false, start, end};
    ArcSpan span{false, true, start / 45, end / 45};
    while (span.end < span.start) span.end += 8;
    return span;
}

void drawArc(int cx, int cy, int start, int end, int radius, bool full) {
    if (radius < 0) return;
    const ArcSpan span = arcSpan(start, end, full);
    const auto c = static_cast<uint8_t>(g.colour);
    if (g.thickness == ThickWidth) {
        // A band three pixels wide about the circle of the radius: from
        // radius - 1.5 (at least 0) up to but not reaching radius + 1.5, in
        // squares of twice the distance, where no point falls on a limit.
        const int64_t r = radius;
        const int64_t inner = r >= 2 ? (2 * r - 3) * (2 * r - 3) : 0, outer = (2 * r + 3) * (2 * r + 3);
        const int reach = radius + 2;
        for (int dy = -reach; dy <= reach; ++dy) {
            for (int dx = -reach; dx <= reach; ++dx) {
                const int64_t d = 4 * (int64_t{dx} * dx + int64_t{dy} * dy);
                if (d < inner || d >= outer || !span.takes(dx, dy)) continue;
                plot(cx + dx, cy + dy, c);
            }
        }
        return;
    }
    int x = radius, y = 0, err = 1 - radius;
    auto put = [&](int dx, int dy) {
        if (span.takes(dx, dy)) plot(cx + dx, cy + dy, c);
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

// The blank-separated words of one line.
std::vector<std::string_view> wordsOf(std::string_view line) {
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < line.size()) {
        const size_t start = line.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) break;
        const size_t end = std::min(line.find_first_of(" \t", start), line.size());
        words.push_back(line.substr(start, end - start));
        at = end;
    }
    return words;
}

// Whole words of digits only, each within low..high.
bool numbersIn(const std::vector<std::string_view>& words, size_t first, int* values, size_t count, int low,
               int high) {
    if (words.size() < first + count) return false;
    for (size_t i = 0; i < count; ++i) {
        const std::string_view word = words[first + i];
        int value = 0;
        const auto [end, fault] = std::from_chars(word.data(), word.data() + word.size(), value);
        if (fault != std::errc() || end != word.data() + word.size() || value < low || value > high)
            return false;
        values[i] = value;
    }
    return true;
}

// Parsed by hand: the streams would bring in the whole locale machinery for
// these few lines.
bool parseDisplayFile(const std::vector<uint8_t>& bytes, std::string& error) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    bool sawHeader = false, sawPalette = false;
    bool haveColour[64] = {};
    int lineNumber = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        std::string_view lineText = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        if (!lineText.empty() && lineText.back() == '\r') lineText.remove_suffix(1);
        if (lineText.empty() || lineText[0] == '#') continue;
        const std::vector<std::string_view> words = wordsOf(lineText);
        const std::string_view word = words.empty() ? std::string_view() : words[0];
        auto bad = [&](const std::string& what) {
            error = "line " + std::to_string(lineNumber) + ": " + what;
            return false;
        };
        if (word == "display") {
            int size[3] = {};
            if (!numbersIn(words, 1, size, 3, 0, 65535) || size[0] != screenWidth ||
                size[1] != screenHeight || size[2] != 16)
                return bad("not a 640x480 16-colour display");
            sawHeader = true;
        } else if (word == "colour") {
            int entry[4] = {};
            if (!numbersIn(words, 1, entry, 1, 0, 63) || !numbersIn(words, 2, entry + 1, 3, 0, 255))
                return bad("bad colour entry");
            for (int k = 0; k < 3; ++k) g.egaColours[entry[0]][k] = static_cast<uint8_t>(entry[k + 1]);
            haveColour[entry[0]] = true;
        } else if (word == "palette") {
            int entries[16] = {};
            if (!numbersIn(words, 1, entries, 16, 0, 63)) return bad("bad default palette");
            for (int i = 0; i < 16; ++i) g.defaultPalette[i] = static_cast<uint8_t>(entries[i]);
            sawPalette = true;
        } else {
            return bad("unknown entry '" + std::string(word) + "'");
        }
    }
    if (!sawHeader) {
        error = "no display line";
        return false;
    }
    for (int n = 0; n < 64; ++n) {
        if (!haveColour[n]) {
            error = "colour " + std::to_string(n) + " missing";
            return false;
        }
    }
    if (!sawPalette) {
        error = "no palette line";
        return false;
    }
    return true;
}

}  // namespace

bool initGraph(std::string& error) {
    auto driver = readDataFile("EGAVGA.BGI");
    if (!driver) {
        error = "EGAVGA.BGI: cannot be read";
        return false;
    }
    std::string why;
    if (!parseDisplayFile(*driver, why)) {
        error = "EGAVGA.BGI: " + why;
        return false;
    }
    auto font = readDataFile("GOTH.CHR");
    if (!font) {
        error = "GOTH.CHR: cannot be read";
        return false;
    }
    if (!loadFont(*font, why)) {
        error = "GOTH.CHR: " + why;
        return false;
    }
    std::memcpy(g.palette, g.defaultPalette, sizeof g.palette);
    std::memset(g.pixels, 0, sizeof g.pixels);
    g.background = 0;
    g.colour = 15;
    g.thickness = NormWidth;
    std::memcpy(g.fillPattern, fillPatterns[SolidFill], 8);
    g.fillColour = 15;
    g.textSize = 1;
    g.textHoriz = LeftText;
    g.textVert = TopText;
    g.active = true;
    paletteChanged();
    touch();
    return true;
}

void closeGraph() {
    g.active = false;
    touch();
}

bool graphicsActive() {
    return g.active;
}

void clearDevice() {
    recordClearDevice();
    std::memset(g.pixels, 0, sizeof g.pixels);
    touch();
}

void setPalette(int index, int colour) {
    if (index < 0 || index > 15) return;
    g.palette[index] = static_cast<uint8_t>(colour & 63);
    paletteChanged();
    touch();
}

int getPaletteEntry(int index) {
    return (index >= 0 && index < 16) ? g.palette[index] : 0;
}

void setBkColor(int index) {
    g.background = index & 15;
    paletteChanged();
    touch();
}

int getBkColor() {
    return g.background;
}
void setColor(int colour) {
    g.colour = colour & 15;
}
int getColor() {
    return g.colour;
}

void setLineStyle(int, uint16_t, int thickness) {
    g.thickness = thickness == ThickWidth ? ThickWidth : NormWidth;
}

int getLineThickness() {
    return g.thickness;
}

void setFillStyle(int style, int colour) {
    if (style == UserFill)
        std::memcpy(g.fillPattern, g.userPattern, 8);
    else if (style >= 0 && style < 12)
        std::memcpy(g.fillPattern, fillPatterns[style], 8);
    g.fillColour = colour & 15;
}

void setFillPattern(const uint8_t pattern[8], int colour) {
    std::memcpy(g.userPattern, pattern, 8);
    std::memcpy(g.fillPattern, pattern, 8);
    g.fillColour = colour & 15;
}

void plotRow(int y, int x1, int x2) {
    if (y < 0 || y >= screenHeight) return;
    x1 = std::max(x1, 0);
    x2 = std::min(x2, screenWidth - 1);
    if (x1 <= x2) std::memset(&g.pixels[y][x1], g.colour, static_cast<size_t>(x2 - x1 + 1));
}

void putPixel(int x, int y, int colour) {
    plot(x, y, colour);
    touch();
}

int getPixel(int x, int y) {
    return onScreen(x, y) ? g.pixels[y][x] : 0;
}

void line(int x1, int y1, int x2, int y2) {
    drawLine(x1, y1, x2, y2);
    touch();
}

void rectangle(int x1, int y1, int x2, int y2) {
    line(x1, y1, x2, y1);
    line(x2, y1, x2, y2);
    line(x2, y2, x1, y2);
    line(x1, y2, x1, y1);
}

void bar(int x1, int y1, int x2, int y2) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    x1 = std::max(x1, 0), y1 = std::max(y1, 0);
    x2 = std::min(x2, screenWidth - 1), y2 = std::min(y2, screenHeight - 1);
    for (int y = y1; y <= y2 && x1 <= x2; ++y) {
        const uint8_t bits = g.fillPattern[y & 7];
        uint8_t* row = &g.pixels[y][0];
        if (bits == 0x00 || bits == 0xFF) {
            std::memset(row + x1, bits ? g.fillColour : 0, static_cast<size_t>(x2 - x1 + 1));
            continue;
        }
        uint8_t colours[8];
        for (int i = 0; i < 8; ++i) colours[i] = patternPixel(i, y);
        paintPatternRow(row, x1, x2, colours);
    }
    touch();
}

void arc(int x, int y, int startAngle, int endAngle, int radius) {
    drawArc(x, y, startAngle, endAngle, radius, false);
    touch();
}

void circle(int x, int y, int radius) {
    drawArc(x, y, 0, 360, radius, true);
    touch();
}

void floodFill(int x, int y, int border) {
    if (!onScreen(x, y)) return;
    border &= 15;
    if (g.pixels[y][x] == border) return;
    // Span fill after Heckbert: each span remembers the span it grew from, so
    // a row is searched again only where it reaches past its parent. Painted
    // pixels carry bit 7 until the fill ends, so that they (which may now hold
    // any colour, the border's included) are not taken for new ones.
    constexpr uint8_t painted = 0x80;
    uint8_t rowColours[8][8];
    for (int r = 0; r < 8; ++r)
        for (int i = 0; i < 8; ++i) rowColours[r][i] = static_cast<uint8_t>(patternPixel(i, r) | painted);
    int top = y, bottom = y, left = x, right = x;
    auto paint = [&](uint8_t* pixels, int row, int from, int to) {
        paintPatternRow(pixels, from, to, rowColours[row & 7]);
        left = std::min(left, from);
        right = std::max(right, to);
    };
    struct Span {
        int y, left, right, dy;  // grown from left..right on row y; search row y + dy
    };
    static std::vector<Span> stack;
    stack.clear();
    auto push = [&](int py, int from, int to, int dy) {
        if (py + dy >= 0 && py + dy < screenHeight) stack.push_back({py, from, to, dy});
    };
    push(y, x, x, 1);
    push(y + 1, x, x, -1);
    while (!stack.empty()) {
        Span s = stack.back();
        stack.pop_back();
        const int row = s.y + s.dy;
        top = std::min(top, row);
        bottom = std::max(bottom, row);
        uint8_t* pixels = g.pixels[row];
        auto open = [pixels, border](int px) { return pixels[px] < painted && pixels[px] != border; };
        // A run is found whole, then painted at once.
        int px = s.left;
        while (px >= 7 && eightOpen(pixels + px - 7, static_cast<uint8_t>(border))) px -= 8;
        while (px >= 0 && open(px)) --px;
        // When the parent's first pixel is closed here, go straight to looking
        // for the next open pixel under the parent.
        bool searching = px >= s.left;
        int start = px + 1;
        if (!searching) {
            paint(pixels, row, start, s.left);
            if (start < s.left) push(row, start, s.left - 1, -s.dy);
            px = s.left + 1;
        }
        do {
            if (!searching) {
                const int from = px;
                while (px + 8 <= screenWidth && eightOpen(pixels + px, static_cast<uint8_t>(border))) px += 8;
                while (px < screenWidth && open(px)) ++px;
                if (px > from) paint(pixels, row, from, px - 1);
                push(row, start, px - 1, s.dy);
                if (px > s.right + 1) push(row, s.right + 1, px - 1, -s.dy);
            }
            searching = false;
            for (++px; px <= s.right && !open(px); ++px) {
            }
            start = px;
        } while (px <= s.right);
    }
    for (int row = top; row <= bottom; ++row) clearPaintedMarks(&g.pixels[row][left], right - left + 1);
    touch();
}

void setTextStyle(int, int, int size) {
    g.textSize = std::clamp(size, 1, 10);
}

void setTextJustify(int horiz, int vert) {
    g.textHoriz = std::clamp(horiz, 0, 2);
    g.textVert = std::clamp(vert, 0, 2);
}

void outTextXY(int x, int y, const std::string& text) {
    recordText(x, y, g.colour, g.textSize, g.textHoriz, text);
    strokeText(x, y, text, g.textSize, g.textHoriz, g.textVert);
    touch();
}

int textPixelWidth(const std::string& text) {
    return strokedTextWidth(text, g.textSize);
}

uint16_t imageSize(int x1, int y1, int x2, int y2) {
    long w = std::abs(x2 - x1) + 1, h = std::abs(y2 - y1) + 1;
    long size = 4 + (w + 1) / 2 * h;
    return static_cast<uint16_t>(std::min(size, 65535L));
}

void getImage(int x1, int y1, int x2, int y2, uint8_t* buffer) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    int w = x2 - x1 + 1, h = y2 - y1 + 1;
    buffer[0] = static_cast<uint8_t>((w - 1) & 0xFF);
    buffer[1] = static_cast<uint8_t>((w - 1) >> 8);
    buffer[2] = static_cast<uint8_t>((h - 1) & 0xFF);
    buffer[3] = static_cast<uint8_t>((h - 1) >> 8);
    const int rowBytes = (w + 1) / 2;
    uint8_t* out = buffer + 4;
    for (int row = 0; row < h; ++row, out += rowBytes) {
        const int y = y1 + row;
        if (y < 0 || y >= screenHeight || x1 >= screenWidth || x2 < 0) {
            std::memset(out, 0, static_cast<size_t>(rowBytes));
            continue;
        }
        const uint8_t* pixels = g.pixels[y];
        auto at = [&](int col) {
            const int x = x1 + col;
            return col < w && x >= 0 && x < screenWidth ? pixels[x] : 0;
        };
        int col = 0;
        // Inside the screen, two pixels a byte without a check for each.
        const int inside = x1 >= 0 && x2 < screenWidth ? w / 2 : 0;
        for (; col < inside; ++col) {
            const uint8_t* pair = pixels + x1 + 2 * col;
            out[col] = static_cast<uint8_t>((pair[0] << 4) | pair[1]);
        }
        for (; col < rowBytes; ++col) out[col] = static_cast<uint8_t>((at(2 * col) << 4) | at(2 * col + 1));
    }
}

void putImage(int x, int y, const uint8_t* buffer, int mode) {
    int w = (buffer[0] | (buffer[1] << 8)) + 1;
    int h = (buffer[2] | (buffer[3] << 8)) + 1;
    const int rowBytes = (w + 1) / 2;
    // The columns that fall on the screen.
    const auto first = static_cast<int>(std::clamp<int64_t>(-int64_t{x}, 0, w));
    const auto last = static_cast<int>(std::clamp<int64_t>(int64_t{screenWidth} - x, 0, w));
    const uint8_t* in = buffer + 4;
    for (int row = 0; row < h; ++row, in += rowBytes) {
        const int py = y + row;
        if (py < 0 || py >= screenHeight) continue;
        uint8_t* pixels = g.pixels[py];
        for (int col = first; col < last; ++col) {
            const auto value = static_cast<uint8_t>((col & 1) ? (in[col / 2] & 15) : (in[col / 2] >> 4));
            if (mode == XORPut)
                pixels[x + col] ^= value;
            else
                pixels[x + col] = value;
        }
    }
    touch();
}

struct GraphicsSnapshot {
    GraphicsState state;
};

std::shared_ptr<const GraphicsSnapshot> snapshotGraphics() {
    // On the heap from the start: the state is as large as the screen.
    auto snapshot = std::make_shared<GraphicsSnapshot>();
    snapshot->state = g;
    return snapshot;
}

void restoreGraphics(const GraphicsSnapshot& snapshot) {
    const uint32_t generation = g.generation;
    g = snapshot.state;
    // The pixels are as they were, but a backend must show them again.
    g.generation = generation + 1;
}

const uint8_t* framebuffer() {
    return &g.pixels[0][0];
}
uint32_t framebufferGeneration() {
    return g.generation;
}

void shownColours(uint8_t rgb[16][3]) {
    std::memcpy(rgb, g.shown, sizeof g.shown);
}
