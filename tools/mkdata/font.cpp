// SPDX-License-Identifier: GPL-3.0-or-later
// GOTH.CHR: the stroked gothic font, converted from the Hershey "gothiceng"
// (English textura) font in James Hurt's .jhf format.
//
// Layout (all integers little-endian, coordinates signed bytes in font units,
// x to the right, y downwards, 0 at the middle of the capital height):
//   8 bytes   signature "SVFONT1" followed by 0x1A
//   u16       length N of the notice
//   N bytes   the notice (ASCII text), the acknowledgement the Hershey licence asks for
//   i8        band top: top of the capitals and ascenders
//   i8        band bottom: bottom of the descenders
//   u16       glyph count, always 256: one glyph for each code page 437 byte
//   u16       point count P
//   256 x 6   glyphs: u16 first point, u16 number of points, i8 left, i8 right
//             (the advance is right - left; the pen starts at left)
//   P x 2     points: i8 x, i8 y; x = -128 lifts the pen (y is 0)
// The file ends with the last point. Bytes without a letter have no points and
// no width. Accents sit above the band; the text layer keeps room for them.
//
// Besides ASCII 32..127 the font holds the Estonian letters, each a base letter
// with dots or a tilde: ä 0x84, Ä 0x8E, ö 0x94, Ö 0x99, ü 0x81, Ü 0x9A, õ 0x93
// (where the game keeps it, in place of ô) and Õ 0xE5 (where code page 850 has
// it; code page 437 has σ there, which the game never uses).
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "mkdata.h"

namespace {

constexpr int penUp = -128;

const char notice[] =
    "Sirvetu gothic font, converted from the Hershey gothiceng font.\r\n"
    "The Hershey Fonts were originally created by Dr. A. V. Hershey while\r\n"
    "working at the U. S. National Bureau of Standards.\r\n"
    "The format of the Font data in this distribution was originally created by\r\n"
    "James Hurt, Cognition, Inc., 900 Technology Park Drive, Billerica, MA 01821\r\n"
    "(mit-eddie!ci-dandelion!hurt).\r\n";

struct Point {
    int x, y;
};

struct Glyph {
    int left = 0, right = 0;
    std::vector<Point> points;  // x == penUp lifts the pen
};

// One .jhf record: a 5-column number, a 3-column pair count, then pairs of
// characters offset from 'R'; the first pair is the left and right edge and
// " R" lifts the pen. Long records may run on over several lines.
bool parseJhf(const std::string& text, const std::string& name, std::vector<Glyph>& glyphs,
              std::string& error) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find_first_not_of(' ') == std::string::npos) continue;
        std::string record = lines[i];
        const std::string where = name + " line " + std::to_string(i + 1);
        if (record.size() < 10) {
            error = where + ": record too short";
            return false;
        }
        int pairs = 0;
        for (size_t c = 5; c < 8; ++c) {
            if (record[c] == ' ') continue;
            if (record[c] < '0' || record[c] > '9') {
                error = where + ": bad pair count";
                return false;
            }
            pairs = pairs * 10 + (record[c] - '0');
        }
        std::string body = record.substr(8);
        while (body.size() < 2 * static_cast<size_t>(pairs) && i + 1 < lines.size()) body += lines[++i];
        if (pairs < 1 || body.size() < 2 * static_cast<size_t>(pairs)) {
            error = where + ": record shorter than its pair count";
            return false;
        }
        Glyph glyph;
        glyph.left = body[0] - 'R';
        glyph.right = body[1] - 'R';
        for (int p = 1; p < pairs; ++p) {
            const char cx = body[2 * p], cy = body[2 * p + 1];
            if (cx == ' ' && cy == 'R') {
                glyph.points.push_back({penUp, 0});
                continue;
            }
            if (cx < ' ' || cx > '~' || cy < ' ' || cy > '~') {
                error = where + ": bad coordinate";
                return false;
            }
            glyph.points.push_back({cx - 'R', cy - 'R'});
        }
        glyphs.push_back(glyph);
    }
    return true;
}

struct Extent {
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
};

Extent inkOf(const Glyph& glyph) {
    Extent e{127, -127, 127, -127};
    for (const Point& p : glyph.points) {
        if (p.x == penUp) continue;
        e.minX = std::min(e.minX, p.x);
        e.maxX = std::max(e.maxX, p.x);
        e.minY = std::min(e.minY, p.y);
        e.maxY = std::max(e.maxY, p.y);
    }
    return e;
}

void addStroke(Glyph& glyph, std::initializer_list<Point> stroke, int dx, int dy) {
    glyph.points.push_back({penUp, 0});
    for (const Point& p : stroke) glyph.points.push_back({p.x + dx, p.y + dy});
}

// A dot shaped like the one on the font's own i: a diamond with a smaller one
// inside, so that it stays solid when drawn large.
void addDot(Glyph& glyph, int x, int top) {
    addStroke(glyph, {{0, 0}, {-2, 2}, {0, 3}, {2, 2}, {0, 0}}, x, top);
    addStroke(glyph, {{0, 1}, {-1, 2}, {1, 2}, {0, 1}}, x, top);
}

// A pen-drawn tilde, wider than the pair of dots so that the two stay apart
// at the smallest size; the thick middle stroke is doubled.
void addTilde(Glyph& glyph, int x, int top) {
    addStroke(glyph, {{-7, 3}, {-5, 0}, {-3, 0}, {3, 3}, {5, 3}, {7, 0}}, x, top);
    addStroke(glyph, {{-4, 1}, {-3, 1}, {3, 4}, {4, 4}}, x, top);
}

enum class Mark { Dots, Tilde };

// Lower-case marks sit where the i has its dot; capital marks above the
// capital height, in the room the text layer keeps above the band.
Glyph composed(const Glyph& base, Mark mark, bool capital) {
    Glyph glyph = base;
    const Extent ink = inkOf(base);
    const int centre = (ink.minX + ink.maxX) / 2;
    if (mark == Mark::Dots) {
        const int top = capital ? -17 : -12;
        addDot(glyph, centre - 4, top);
        addDot(glyph, centre + 4, top);
    } else {
        // The tilde is a unit deeper than the dots.
        addTilde(glyph, centre, capital ? -18 : -12);
    }
    return glyph;
}

void put16(std::vector<uint8_t>& out, int value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

void put8(std::vector<uint8_t>& out, int value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
}

}  // namespace

bool writeFont(const MkdataArgs& args, std::string& error) {
    std::string path = args.hersheyDir;
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".jhf") != 0) path += "/gothiceng.jhf";
    std::string text;
    if (!readText(path, text, error)) return false;
    std::vector<Glyph> source;
    if (!parseJhf(text, path, source, error)) return false;
    // The records are the printable ASCII characters in order, from the blank on.
    if (source.size() < 95) {
        error = path + ": " + std::to_string(source.size()) + " glyphs, expected at least 95";
        return false;
    }

    std::vector<Glyph> glyphs(256);
    for (size_t i = 0; i < source.size() && 32 + i < 128; ++i) glyphs[32 + i] = source[i];
    struct Letter {
        int byte;
        char base;
        Mark mark;
    };
    const Letter letters[] = {
        {0x84, 'a', Mark::Dots}, {0x8E, 'A', Mark::Dots}, {0x94, 'o', Mark::Dots},  {0x99, 'O', Mark::Dots},
        {0x81, 'u', Mark::Dots}, {0x9A, 'U', Mark::Dots}, {0x93, 'o', Mark::Tilde}, {0xE5, 'O', Mark::Tilde},
    };
    for (const Letter& l : letters) {
        const bool capital = l.base >= 'A' && l.base <= 'Z';
        glyphs[l.byte] = composed(glyphs[static_cast<unsigned char>(l.base)], l.mark, capital);
    }

    int bandTop = 127, bandBottom = -127;
    for (char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZbdfghjklpqy")) {
        const Extent ink = inkOf(glyphs[static_cast<unsigned char>(c)]);
        bandTop = std::min(bandTop, ink.minY);
        bandBottom = std::max(bandBottom, ink.maxY);
    }

    std::vector<uint8_t> out;
    for (char c : std::string("SVFONT1")) out.push_back(static_cast<uint8_t>(c));
    out.push_back(0x1A);
    const std::string noticeText(notice);
    put16(out, static_cast<int>(noticeText.size()));
    out.insert(out.end(), noticeText.begin(), noticeText.end());
    put8(out, bandTop);
    put8(out, bandBottom);
    put16(out, 256);
    size_t pointCount = 0;
    for (const Glyph& g : glyphs) pointCount += g.points.size();
    if (pointCount > 0xFFFF) {
        error = path + ": too many points for GOTH.CHR";
        return false;
    }
    put16(out, static_cast<int>(pointCount));
    int first = 0;
    for (const Glyph& g : glyphs) {
        put16(out, first);
        put16(out, static_cast<int>(g.points.size()));
        put8(out, g.left);
        put8(out, g.right);
        first += static_cast<int>(g.points.size());
    }
    for (const Glyph& g : glyphs) {
        for (const Point& p : g.points) {
            put8(out, p.x);
            put8(out, p.x == penUp ? 0 : p.y);
        }
    }
    return writeBytes(args.outDir + "/GOTH.CHR", out, error);
}
