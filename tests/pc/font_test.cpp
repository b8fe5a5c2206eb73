// SPDX-License-Identifier: GPL-3.0-or-later
// The gothic font: where each size puts its letters, how wide they run, the
// Estonian letters, and what a damaged GOTH.CHR does.
#include "pc/font.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "reference_drawing.h"
#include "support/harness.h"

namespace {

// Measures stroked text by drawing it into the framebuffer and looking at the nonzero pixels, or
// by comparing the whole screen with a reference drawing. Many of the tests pass through
// drawOnClearScreen, which wipes the screen, draws one string and returns the box around its ink.
// Colour, text style, justification, pen and loaded font are shared state that outlives a call, so
// the order of the setup calls matters. The font file tests edit copies of GOTH.CHR in memory or
// on disk and check that loading refuses them with a fitting message.
struct SizeRow {
    // All but size are pixels: top runs from the text's y down to the band, height is the band's
    // extent, and advance is a ceiling on the average width per letter. Size 4 drawn at y 100 has
    // its band from 109 to 141.
    int size, top, height, advance;
};
const SizeRow sizeTable[] = {{1, 5, 20, 8},   {2, 5, 23, 9},    {3, 7, 25, 10},  {4, 9, 32, 14},
                             {5, 12, 40, 19}, {6, 15, 49, 23},  {7, 20, 60, 28}, {8, 24, 73, 34},
                             {9, 29, 90, 40}, {10, 39, 118, 50}};

// The intro's seven lines: ordinary Estonian prose with the game's letters.
const char* const introLines[] = {
    "On aasta 1205. Eesti kohal ripub",
    "sõja oht. Saksa ordurüütlid on kor-",
    "raldanud ristisõja Baltimaadele. Liiv-",
    "lased ja latgalid  on juba  alistatud.",
    "Sakala  maavanemale  Sirvetule on",
    "pandud  ülesandeks  kokku  koguda",
    "Eesti kaitseks sõjavägi...",
};

// Box around the drawn pixels, with both edges inclusive, so a width is maxX - minX + 1.
struct Ink {
    // The box starts inside out, so the first pixel found sets all four edges. With no ink it
    // stays that way, with maxX at -1.
    int minX = screenWidth, maxX = -1, minY = screenHeight, maxY = -1;
    int count = 0;
    bool empty() const { return count == 0; }
};

// Scans one byte per pixel, row by row, and counts any nonzero colour. Whatever was on the screen
// before counts too, so clear it first.
Ink inkOnScreen() {
    Ink ink;
    const uint8_t* fb = framebuffer();
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < screenWidth; ++x)
            if (fb[y * screenWidth + x] != 0) {
                ink.minX = std::min(ink.minX, x);
                ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, y);
                ink.maxY = std::max(ink.maxY, y);
                ++ink.count;
            }
    return ink;
}

// Leaves the line thickness as the caller set it, which the thick pen test depends on. The size
// and justification set here stay in force after the return.
Ink drawOnClearScreen(int x, int y, const std::string& bytes, int size, int horiz = LeftText,
                      int vert = TopText) {
    clearDevice();
    setColor(15);
    setTextStyle(GothicFont, HorizDir, size);
    setTextJustify(horiz, vert);
    outTextXY(x, y, bytes);
    return inkOnScreen();
}

// Returns a copy, because the next drawing overwrites the framebuffer. The fixed point lets two
// results be compared index by index.
std::vector<uint8_t> pixelsOf(const std::string& bytes, int size) {
    drawOnClearScreen(100, 100, bytes, size);
    return std::vector<uint8_t>(framebuffer(), framebuffer() + screenWidth * screenHeight);
}

// A file that cannot be opened gives an empty vector rather than an error.
std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> realFont() {
    return readFile(std::string(SIRVETU_DATA_DIR) + "/GOTH.CHR");
}

using FontTest = HeadlessTest;

TEST_F(FontTest, EverySizeKeepsItsBandAndRoomAboveForAccents) {
    for (const SizeRow& row : sizeTable) {
        SCOPED_TRACE("size " + std::to_string(row.size));
        const int y = 100;
        // Capitals, ascenders and descenders together span the whole band.
        Ink ink = drawOnClearScreen(10, y, "PQgjy Hbd", row.size);
        ASSERT_FALSE(ink.empty());
        // One pixel of rounding is allowed at either end. For size 1 at y 100 the band is 105 to
        // 125, so the ink must start at 105 or 106 and end at 124 or 125, while the dots of Ü must
        // start between 100 and 104.
        EXPECT_GE(ink.minY, y + row.top);
        EXPECT_LE(ink.minY, y + row.top + 1);
        EXPECT_LE(ink.maxY, y + row.top + row.height);
        EXPECT_GE(ink.maxY, y + row.top + row.height - 1);
        // The dots of Ü rise above the band but stay below row y.
        ink = drawOnClearScreen(10, y, cp437("Ü"), row.size);
        EXPECT_LT(ink.minY, y + row.top);
        EXPECT_GE(ink.minY, y);
    }
}

TEST_F(FontTest, WidthsMatchTheAverageAdvanceAndStayInsideTheClearedWidth) {
    std::string all;
    for (const char* line : introLines) all += cp437(line);
    for (const SizeRow& row : sizeTable) {
        SCOPED_TRACE("size " + std::to_string(row.size));
        // The lines are measured as one string and divided by its converted length, where an
        // Estonian letter is a single byte, so this is a true average per letter.
        const double average =
            static_cast<double>(strokedTextWidth(all, row.size)) / static_cast<double>(all.size());
        EXPECT_LE(average, row.advance);
        // The lower bound catches text that runs too narrow. Size 4 must average between 11.9 and
        // 14 pixels, and size 1, with its looser factor, between 6 and 8.
        EXPECT_GE(average, (row.size == 1 ? 0.75 : 0.85) * row.advance);
        for (const char* line : introLines) {
            const std::string bytes = cp437(line);
            EXPECT_LE(strokedTextWidth(bytes, row.size), static_cast<int>(bytes.size()) * row.advance)
                << line;
        }
    }
    // What is drawn agrees with the width the layer reports.
    const std::string line = cp437(introLines[2]);
    const Ink ink = drawOnClearScreen(20, 100, line, 4);
    EXPECT_GE(ink.minX, 20 - 1);
    EXPECT_LE(ink.maxX, 20 + strokedTextWidth(line, 4));
    // The reported width includes blank space after the last letter, so the ink may stop up to 12
    // pixels short of it.
    EXPECT_GE(ink.maxX, 20 + strokedTextWidth(line, 4) - 12);
    // textPixelWidth takes no size and uses the current text style, here the size 4 left behind by
    // drawOnClearScreen.
    EXPECT_EQ(textPixelWidth(line), strokedTextWidth(line, 4));
}

TEST_F(FontTest, LongestMenuItemFitsTheMenuColumnAndIntroLinesFitTheFrame) {
    Ink ink = drawOnClearScreen(580, 200, cp437("Kiviheitemasinad"), 1, CenterText);
    // The column is 50 pixels to either side of the centre at 580, hence the limits 530 and 630
    // below.
    EXPECT_LE(ink.maxX - ink.minX + 1, 100);
    EXPECT_GE(ink.minX, 530);
    EXPECT_LE(ink.maxX, 630);
    for (const char* line : introLines) {
        ink = drawOnClearScreen(75, 160, cp437(line), 4);
        EXPECT_LE(ink.maxX, 600) << line;
    }
}

TEST_F(FontTest, JustificationPlacesTheTextAroundThePoint) {
    const std::string text = cp437("Sõdurid");
    for (int size : {1, 4, 10}) {
        SCOPED_TRACE("size " + std::to_string(size));
        const int width = strokedTextWidth(text, size);
        Ink ink = drawOnClearScreen(320, 200, text, size, CenterText);
        EXPECT_NEAR((ink.minX + ink.maxX) / 2.0, 320.0, 3.0);
        // Ink is a little narrower than the advance width, and the gap grows with the letters, so
        // the slack scales. A width of 200 allows 12 pixels here and 7 at a justified edge.
        const int slack = 2 + width / 20;
        EXPECT_NEAR(ink.maxX - ink.minX, width, slack);
        ink = drawOnClearScreen(320, 200, text, size, RightText);
        EXPECT_LE(ink.maxX, 320);
        EXPECT_GE(ink.maxX, 320 - 2 - width / 40);
        ink = drawOnClearScreen(20, 100, text, size, LeftText);
        EXPECT_GE(ink.minX, 20);
        EXPECT_LE(ink.minX, 20 + 2 + width / 40);
    }
    // P reaches the top of the band and the descenders of g and y its bottom, so the ink shows
    // where the whole band was placed.
    Ink ink = drawOnClearScreen(320, 200, "Pgy", 4, LeftText, BottomText);
    EXPECT_LE(ink.maxY, 200);
    EXPECT_GE(ink.maxY, 199);
    ink = drawOnClearScreen(320, 200, "Pgy", 4, LeftText, VCenterText);
    EXPECT_NEAR((ink.minY + ink.maxY) / 2.0, 200.0, 1.0);
}

TEST_F(FontTest, StrokesUseTheCurrentColourAndThickness) {
    clearDevice();
    setColor(5);
    setTextStyle(GothicFont, HorizDir, 2);
    setTextJustify(LeftText, TopText);
    outTextXY(10, 10, "Mohu");
    const Ink thin = inkOnScreen();
    const uint8_t* fb = framebuffer();
    // Strokes are not blended: a pixel is either background or exactly the current colour.
    for (int i = 0; i < screenWidth * screenHeight; ++i) ASSERT_TRUE(fb[i] == 0 || fb[i] == 5);
    clearDevice();
    setLineStyle(SolidLn, 0, ThickWidth);
    outTextXY(10, 10, "Mohu");
    // Multiplying before dividing keeps the integer arithmetic from rounding 5 / 4 down to 1. With
    // 200 thin pixels the thick text needs more than 250.
    EXPECT_GT(inkOnScreen().count, thin.count * 5 / 4);
}

TEST_F(FontTest, SmallTextUnderAThickPenIsBoldButKeepsItsBand) {
    // The panel's labels are drawn while the frames' thick pen is still set.
    for (int size : {1, 2, 3}) {
        // The pen is set before drawOnClearScreen, which does not touch it. Both drawings share
        // the same point and size, so their boxes can be compared directly.
        setLineStyle(SolidLn, 0, NormWidth);
        const Ink plain = drawOnClearScreen(100, 100, cp437("Raha: Malev:"), size);
        setLineStyle(SolidLn, 0, ThickWidth);
        const Ink bold = drawOnClearScreen(100, 100, cp437("Raha: Malev:"), size);
        EXPECT_GT(bold.count, plain.count) << size;
        EXPECT_EQ(bold.minY, plain.minY) << size << ": the strokes grew upwards";
        EXPECT_EQ(bold.maxY, plain.maxY) << size << ": the strokes grew downwards";
        // Sideways the bolder strokes may reach one column further right, but no more.
        EXPECT_LE(bold.maxX, plain.maxX + 1) << size;
        EXPECT_EQ(getLineThickness(), ThickWidth) << "the caller's pen is given back";
    }
}

// Letters are stroked once and copied after; every text must still come
// out as the pixels of each point scaled, rounded and stroked where it
// stands, at every size and pen, justified any way, clipped at any edge, and
// far along a long line where a letter can take any place between pixels.
TEST_F(FontTest, TextIsThePixelsOfItsLettersStrokedWhereTheyStand) {
    const ReferenceFont reference = referenceFont(realFont());
    struct Case {
        int x, y, size, horiz, vert;
        bool thick;
        std::string text;
    };
    // Each size adds 28 cases from two pens, nine justifications and five clipped positions, plus
    // one long line of W. With ten sizes and 120 random cases that makes 410, each drawn twice.
    std::vector<Case> cases;
    const std::string sample = cp437("Sirvetu Ülekanne: õ 1205 Kiviheitemasinad ÄÖÕäöüÜ,.-");
    for (int size = 1; size <= 10; ++size) {
        for (bool thick : {false, true}) {
            for (int horiz : {LeftText, CenterText, RightText})
                for (int vert : {BottomText, VCenterText, TopText})
                    cases.push_back({320, 240, size, horiz, vert, thick, sample});
            // Cut off at each edge of the screen.
            for (auto [x, y] : {std::pair{-15, 100}, {600, 100}, {10, -20}, {10, 470}, {-40, -40}})
                cases.push_back({x, y, size, LeftText, TopText, thick, sample});
        }
        cases.push_back({0, 200, size, LeftText, TopText, false, std::string(255, 'W')});
    }
    // The fixed seed makes a failing case come back on the next run with the same standard
    // library. The distributions may give other values under another one.
    std::mt19937 random(28);
    for (int i = 0; i < 120; ++i) {
        std::string text(std::uniform_int_distribution<size_t>(1, 255)(random), ' ');
        // Drawn as int because the standard distributions do not accept char types. Code 0 is left
        // out.
        for (char& c : text) c = static_cast<char>(std::uniform_int_distribution<int>(1, 255)(random));
        // Braced initialisers are evaluated left to right, so the random draws happen in a fixed
        // order. The two remainders of 3 pick a horizontal and a vertical justification by their
        // BGI values 0 to 2.
        cases.push_back({std::uniform_int_distribution<int>(-200, 700)(random),
                         std::uniform_int_distribution<int>(-100, 520)(random),
                         std::uniform_int_distribution<int>(1, 10)(random), static_cast<int>(random() % 3),
                         static_cast<int>(random() % 3), random() % 2 == 0, text});
    }
    for (const Case& c : cases) {
        clearDevice();
        setLineStyle(SolidLn, 0, c.thick ? ThickWidth : NormWidth);
        // The reference draws into the same framebuffer, so its result is copied out before the
        // screen is cleared for the real text. Its colour 9 must match the setColor below.
        referenceText(reference, c.x, c.y, c.text, c.size, c.horiz, c.vert, c.thick, 9);
        const std::vector<uint8_t> expected(framebuffer(), framebuffer() + screenWidth * screenHeight);
        // Twice, so that the second time every letter is one already prepared.
        for (int round = 0; round < 2; ++round) {
            clearDevice();
            setColor(9);
            setTextStyle(GothicFont, HorizDir, c.size);
            setTextJustify(c.horiz, c.vert);
            outTextXY(c.x, c.y, c.text);
            const uint8_t* fb = framebuffer();
            // The index of the first differing pixel, or the full screen size when all agree.
            // Index 3 * screenWidth + 7 is reported as pixel 7,3.
            const auto at = std::mismatch(expected.begin(), expected.end(), fb).first - expected.begin();
            ASSERT_EQ(at, screenWidth * screenHeight)
                << "pixel " << at % screenWidth << "," << at / screenWidth << " of size " << c.size
                << (c.thick ? " thick" : "") << " at " << c.x << "," << c.y << " justified " << c.horiz << "/"
                << c.vert << ", " << c.text.size() << " letters, round " << round;
        }
    }
}

TEST_F(FontTest, EstonianLettersAreTheirBaseLetterWithMarksAbove) {
    struct Composed {
        const char* letter;
        char base;
    };
    const Composed letters[] = {{"ä", 'a'}, {"Ä", 'A'}, {"ö", 'o'}, {"Ö", 'O'},
                                {"ü", 'u'}, {"Ü", 'U'}, {"õ", 'o'}, {"Õ", 'O'}};
    for (const Composed& c : letters) {
        SCOPED_TRACE(c.letter);
        const std::string bytes = cp437(c.letter);
        ASSERT_EQ(bytes.size(), 1u);
        // Drawn at the same point and size as pixelsOf uses, so baseInk.minY is also the top row
        // of the base letter in the arrays below.
        const Ink baseInk = drawOnClearScreen(100, 100, std::string(1, c.base), 4);
        const std::vector<uint8_t> base = pixelsOf(std::string(1, c.base), 4);
        const std::vector<uint8_t> letter = pixelsOf(bytes, 4);
        int extra = 0;
        for (size_t i = 0; i < base.size(); ++i) {
            if (base[i]) {
                EXPECT_TRUE(letter[i]) << "base pixel missing at " << i;
            }
            if (letter[i] && !base[i]) {
                ++extra;
                // Dividing the index by the screen width gives the row, and rows count downwards,
                // so a smaller one is higher up.
                EXPECT_LT(static_cast<int>(i) / screenWidth, baseInk.minY) << "mark not above the letter";
            }
        }
        // Without this, a letter drawn as its bare base with no marks would pass the loop above.
        EXPECT_GT(extra, 4);
        // Both advance like their base letter, so words keep their spacing.
        EXPECT_EQ(strokedTextWidth(bytes, 4), strokedTextWidth(std::string(1, c.base), 4));
    }
    // õ sits at 0x93 and must not read as ö, even at the smallest size.
    EXPECT_EQ(cp437("õ"), "\x93");
    for (int size : {1, 4})
        EXPECT_NE(pixelsOf(cp437("õ"), size), pixelsOf(cp437("ö"), size)) << "size " << size;
    EXPECT_NE(pixelsOf(cp437("Õ"), 1), pixelsOf(cp437("Ö"), 1));
}

TEST(FontFile, CarriesTheHersheyAcknowledgement) {
    const std::vector<uint8_t> bytes = realFont();
    // Built from iterators, so zero bytes in the file do not end the string and the search covers
    // all of it.
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("Dr. A. V. Hershey"), std::string::npos);
    EXPECT_NE(text.find("National Bureau of Standards"), std::string::npos);
    EXPECT_NE(text.find("James Hurt"), std::string::npos);
}

// Offsets into the real file, from its layout: signature, notice length,
// notice, band, glyph count, point count, then 6-byte glyph records.
struct Layout {
    size_t notice, band, glyphCount, pointCount, glyphs, points;
};
// Reads the notice length from bytes 8 and 9, low byte first, so the data must hold at least ten
// bytes. A length of 288 puts the band at 298, the glyph count at 300, the point count at 302, the
// glyph records at 304 and the points at 304 + 1536 = 1840.
Layout layoutOf(const std::vector<uint8_t>& b) {
    Layout l{};
    l.notice = 10;
    l.band = l.notice + (b[8] | (b[9] << 8));
    l.glyphCount = l.band + 2;
    l.pointCount = l.glyphCount + 2;
    l.glyphs = l.pointCount + 2;
    l.points = l.glyphs + 256 * 6;
    return l;
}

TEST(FontFile, DamagedFilesAreRefusedWithAMessage) {
    const std::vector<uint8_t> good = realFont();
    ASSERT_GT(good.size(), 2000u);
    const Layout at = layoutOf(good);
    std::string error;
    // The untouched file must load first, so that a later refusal comes from the damage. It also
    // puts a font in use for the checks at the end.
    ASSERT_TRUE(loadFont(good, error)) << error;

    struct Damage {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;  // a word the message must contain
    };
    // Applies one edit to a fresh copy of the good file, so damage does not carry over between
    // cases.
    auto edited = [&](auto edit) {
        std::vector<uint8_t> b = good;
        edit(b);
        return b;
    };
    auto cutAt = [&](size_t length) {
        return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
    };
    // The expected word tells which check refused the file. A case caught by some other check
    // fails even though loadFont returned false.
    const Damage cases[] = {
        {"empty", {}, "short"},
        {"signature only", std::vector<uint8_t>(good.begin(), good.begin() + 8), "short"},
        {"bad signature", edited([](auto& b) { b[0] = 'X'; }), "signature"},
        {"notice past the end", edited([](auto& b) { b[8] = 0xFF, b[9] = 0xFF; }), "notice"},
        {"cut in the header", cutAt(at.glyphCount), "header"},
        {"cut in the glyph table", cutAt(at.glyphs + 100), "truncated"},
        {"last byte missing", std::vector<uint8_t>(good.begin(), good.end() - 1), "truncated"},
        {"a byte too many", edited([](auto& b) { b.push_back(0); }), "after"},
        {"band upside down", edited([&](auto& b) { b[at.band + 1] = b[at.band]; }), "band"},
        {"wrong glyph count", edited([&](auto& b) { b[at.glyphCount] = 128, b[at.glyphCount + 1] = 0; }),
         "glyphs"},
        {"point count too large",
         edited([&](auto& b) { b[at.pointCount] = 0xFF, b[at.pointCount + 1] = 0xFF; }), "truncated"},
        {"glyph offset past the end", edited([&](auto& b) {
             // The record of A starts 65 * 6 = 390 bytes into the table. Its first two bytes
             // become the offset 0xFFF0, and the message must name the letter's code.
             const size_t a = at.glyphs + 'A' * 6;
             b[a] = 0xF0, b[a + 1] = 0xFF;
         }),
         "0x41"},
        {"glyph count past the end", edited([&](auto& b) {
             // Bytes 2 and 3 of a record hold its point count, set here to 0x7FFF, or 32767.
             const size_t z = at.glyphs + 'z' * 6 + 2;
             b[z] = 0xFF, b[z + 1] = 0x7F;
         }),
         "0x7A"},
        {"negative width", edited([&](auto& b) {
             // Bytes 4 and 5 are the signed left and right limits. Going from 10 to -10 gives a
             // width of -20.
             const size_t a = at.glyphs + 'A' * 6 + 4;
             b[a] = 10, b[a + 1] = static_cast<uint8_t>(-10);
         }),
         "width"},
        {"point far outside", edited([&](auto& b) { b[at.points + 1] = 100; }), "point"},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        // Cleared so that a message from the case before cannot satisfy the check.
        error.clear();
        EXPECT_FALSE(loadFont(d.bytes, error));
        EXPECT_NE(error.find(d.message), std::string::npos) << error;
    }
    // Every shorter prefix of the file is refused too, and never read past.
    for (size_t n = 0; n < good.size(); n += 7) {
        // Copied into a vector of its own, so a read past the cut leaves the buffer instead of
        // landing in the rest of the good file.
        const std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(loadFont(cut, error)) << n;
    }
    // A refused file leaves the font in use alone.
    EXPECT_TRUE(fontLoaded());
    EXPECT_GT(strokedTextWidth("Mohu", 1), 0);
}

// Bytes changed anywhere: the reader refuses the file or draws from it
// without reading or writing out of bounds (the sanitizer build watches).
TEST_F(FontTest, ScrambledFilesAreRefusedOrDrawnSafely) {
    const std::vector<uint8_t> good = realFont();
    std::string all;
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    uint32_t state = 12345;
    auto next = [&state] {
        // Unsigned arithmetic wraps at 32 bits by definition, so the sequence repeats exactly. The
        // shift drops the low bits, which repeat soonest in a generator of this kind.
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    int refused = 0;
    for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> bytes = good;
        // The right side of an assignment is evaluated first since C++17, so the new value is
        // drawn before its position. Positions may coincide, so up to four bytes change.
        for (int k = 0; k < 4; ++k) bytes[next() % bytes.size()] = static_cast<uint8_t>(next());
        std::string error;
        if (!loadFont(bytes, error)) {
            EXPECT_FALSE(error.empty());
            ++refused;
            continue;
        }
        // Sizes cycle from 1 to 10. The two positions push text over the left and bottom edges and
        // over the top, so damaged glyphs meet the clipping too.
        strokeText(-20, 460, all, 1 + round % 10, LeftText, TopText);
        strokeText(320, 10, all, 1 + round % 10, CenterText, BottomText);
    }
    EXPECT_GT(refused, 0);
    std::string error;
    // An accepted scrambled font stays in use, so the real one is put back for the tests that
    // follow.
    ASSERT_TRUE(loadFont(good, error)) << error;
}

TEST(FontFile, InitGraphNamesTheFontWhenItIsDamaged) {
    const std::string dir = scratchDir("data");
    // The driver file is copied intact, leaving the font as the one damaged file in the directory.
    std::filesystem::copy_file(std::string(SIRVETU_DATA_DIR) + "/EGAVGA.BGI", dir + "/EGAVGA.BGI");
    std::vector<uint8_t> bytes = realFont();
    bytes.resize(bytes.size() / 2);
    {
        // The enclosing block closes the stream, so the bytes are written out before initGraph
        // reads them.
        std::ofstream out(dir + "/GOTH.CHR", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    PlatformOptions options;
    options.headless = true;
    options.dataDir = dir;
    options.saveDir = scratchDir("save");
    std::string error;
    // Starting the platform must still succeed with this font; the refusal belongs to initGraph.
    ASSERT_TRUE(startPlatform(options, error)) << error;
    EXPECT_FALSE(initGraph(error));
    // Searching backwards from position 0 can match only at the start, so the message must begin
    // with the file's name.
    EXPECT_EQ(error.rfind("GOTH.CHR: ", 0), 0u) << error;
    stopPlatform();
}

}  // namespace
