// SPDX-License-Identifier: GPL-3.0-or-later
#include "pc/graphics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <sstream>
#include <vector>

#include "host/files.h"
#include "pc/font.h"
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

// One-pixel line from Bresenham; thick lines are three of them side by side
// across the line's minor axis.
void thinLine(int x1, int y1, int x2, int y2) {
    int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        plot(x1, y1, g.colour);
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

void normaliseArc(int& start, int& end) {
    start %= 360;
    if (start < 0) start += 360;
    end %= 360;
    if (end < 0) end += 360;
}

void drawArc(int cx, int cy, int start, int end, int radius, bool full) {
    if (radius < 0) return;
    if (!full) normaliseArc(start, end);
    if (g.thickness == ThickWidth) {
        // A band three pixels wide about the circle of the radius.
        double inner = std::max(0.0, radius - 1.5), outer = radius + 1.5;
        int reach = radius + 2;
        for (int dy = -reach; dy <= reach; ++dy) {
            for (int dx = -reach; dx <= reach; ++dx) {
                double d = std::sqrt(static_cast<double>(dx * dx + dy * dy));
                if (d < inner || d >= outer) continue;
                if (!full && !angleInArc(pointAngle(dx, dy), start, end)) continue;
                plot(cx + dx, cy + dy, g.colour);
            }
        }
        return;
    }
    int x = radius, y = 0, err = 1 - radius;
    auto put = [&](int dx, int dy) {
        if (full || angleInArc(pointAngle(dx, dy), start, end)) plot(cx + dx, cy + dy, g.colour);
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

bool parseDisplayFile(const std::vector<uint8_t>& bytes, std::string& error) {
    std::string text(bytes.begin(), bytes.end());
    std::istringstream in(text);
    std::string lineText;
    bool sawHeader = false, sawPalette = false;
    bool haveColour[64] = {};
    int lineNumber = 0;
    while (std::getline(in, lineText)) {
        ++lineNumber;
        if (!lineText.empty() && lineText.back() == '\r') lineText.pop_back();
        if (lineText.empty() || lineText[0] == '#') continue;
        std::istringstream words(lineText);
        std::string word;
        words >> word;
        auto bad = [&](const std::string& what) {
            error = "line " + std::to_string(lineNumber) + ": " + what;
            return false;
        };
        if (word == "display") {
            int w = 0, h = 0, c = 0;
            if (!(words >> w >> h >> c) || w != screenWidth || h != screenHeight || c != 16)
                return bad("not a 640x480 16-colour display");
            sawHeader = true;
        } else if (word == "colour") {
            int n = -1, r = -1, gr = -1, b = -1;
            if (!(words >> n >> r >> gr >> b) || n < 0 || n > 63 || r < 0 || r > 255 || gr < 0 || gr > 255 ||
                b < 0 || b > 255)
                return bad("bad colour entry");
            g.egaColours[n][0] = static_cast<uint8_t>(r);
            g.egaColours[n][1] = static_cast<uint8_t>(gr);
            g.egaColours[n][2] = static_cast<uint8_t>(b);
            haveColour[n] = true;
        } else if (word == "palette") {
            for (int i = 0; i < 16; ++i) {
                int v = -1;
                if (!(words >> v) || v < 0 || v > 63) return bad("bad default palette");
                g.defaultPalette[i] = static_cast<uint8_t>(v);
            }
            sawPalette = true;
        } else {
            return bad("unknown entry '" + word + "'");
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
    touch();
}

int getPaletteEntry(int index) {
    return (index >= 0 && index < 16) ? g.palette[index] : 0;
}

void setBkColor(int index) {
    g.background = index & 15;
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

void putPixel(int x, int y, int colour) {
    plot(x, y, colour);
    touch();
}

int getPixel(int x, int y) {
    return onScreen(x, y) ? g.pixels[y][x] : 0;
}

void line(int x1, int y1, int x2, int y2) {
    thinLine(x1, y1, x2, y2);
    if (g.thickness == ThickWidth) {
        if (std::abs(x2 - x1) >= std::abs(y2 - y1)) {
            thinLine(x1, y1 - 1, x2, y2 - 1);
            thinLine(x1, y1 + 1, x2, y2 + 1);
        } else {
            thinLine(x1 - 1, y1, x2 - 1, y2);
            thinLine(x1 + 1, y1, x2 + 1, y2);
        }
    }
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
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) g.pixels[y][x] = patternPixel(x, y);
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
    uint8_t rowColours[8];
    int rowColoursFor = -1;
    int top = y, bottom = y;
    auto open = [&](int px, int py) {
        const uint8_t v = g.pixels[py][px];
        return v < painted && v != border;
    };
    auto paint = [&](int px, int py) {
        if (rowColoursFor != (py & 7)) {
            rowColoursFor = py & 7;
            for (int i = 0; i < 8; ++i) rowColours[i] = static_cast<uint8_t>(patternPixel(i, py) | painted);
        }
        g.pixels[py][px] = rowColours[px & 7];
    };
    struct Span {
        int y, left, right, dy;  // grown from left..right on row y; search row y + dy
    };
    static std::vector<Span> stack;
    stack.clear();
    auto push = [&](int py, int left, int right, int dy) {
        if (py + dy >= 0 && py + dy < screenHeight) stack.push_back({py, left, right, dy});
    };
    push(y, x, x, 1);
    push(y + 1, x, x, -1);
    while (!stack.empty()) {
        Span s = stack.back();
        stack.pop_back();
        int row = s.y + s.dy;
        top = std::min(top, row);
        bottom = std::max(bottom, row);
        int px = s.left;
        while (px >= 0 && open(px, row)) paint(px--, row);
        // When the parent's first pixel is closed here, go straight to looking
        // for the next open pixel under the parent.
        bool searching = px >= s.left;
        int start = px + 1;
        if (!searching) {
            if (start < s.left) push(row, start, s.left - 1, -s.dy);
            px = s.left + 1;
        }
        do {
            if (!searching) {
                while (px < screenWidth && open(px, row)) paint(px++, row);
                push(row, start, px - 1, s.dy);
                if (px > s.right + 1) push(row, s.right + 1, px - 1, -s.dy);
            }
            searching = false;
            for (++px; px <= s.right && !open(px, row); ++px) {
            }
            start = px;
        } while (px <= s.right);
    }
    for (int row = top; row <= bottom; ++row)
        for (uint8_t& v : g.pixels[row]) v &= 15;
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
    int rowBytes = (w + 1) / 2;
    uint8_t* out = buffer + 4;
    for (int row = 0; row < h; ++row) {
        for (int col = 0; col < rowBytes; ++col) {
            int hi = getPixel(x1 + 2 * col, y1 + row);
            int lo = (2 * col + 1 < w) ? getPixel(x1 + 2 * col + 1, y1 + row) : 0;
            out[row * rowBytes + col] = static_cast<uint8_t>((hi << 4) | lo);
        }
    }
}

void putImage(int x, int y, const uint8_t* buffer, int mode) {
    int w = (buffer[0] | (buffer[1] << 8)) + 1;
    int h = (buffer[2] | (buffer[3] << 8)) + 1;
    int rowBytes = (w + 1) / 2;
    const uint8_t* in = buffer + 4;
    for (int row = 0; row < h; ++row) {
        int py = y + row;
        if (py < 0 || py >= screenHeight) continue;
        for (int col = 0; col < w; ++col) {
            int px = x + col;
            if (px < 0 || px >= screenWidth) continue;
            uint8_t byte = in[row * rowBytes + col / 2];
            uint8_t value = (col & 1) ? (byte & 15) : (byte >> 4);
            if (mode == XORPut)
                g.pixels[py][px] ^= value;
            else
                g.pixels[py][px] = value;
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
    for (int i = 0; i < 16; ++i) {
        int ega = i == 0 ? g.palette[g.background] : g.palette[i];
        std::memcpy(rgb[i], g.egaColours[ega], 3);
    }
}
