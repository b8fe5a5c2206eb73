// SPDX-License-Identifier: GPL-3.0-or-later
// The sprite and picture readers: decoding from byte fixtures, what each
// sprite kind does to the screen and the markers, damaged files, and the
// pictures the generator installs.
#include "assets/picture_files.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "support/harness.h"
#include "ui/draw.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the characters unchanged, one byte each, so "\r\n" in a header literal becomes the two
// bytes 13 and 10 in the fixture.
Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// A sprite file: the header text, then count/pair bytes.
Bytes spriteFile(const std::string& header, std::initializer_list<int> pairs) {
    Bytes out = bytesOf(header);
    // The pairs come in as ints so that a test can mix counts and hex pair bytes in one list. A
    // value has to fit in a byte, or the cast would cut it down without a word.
    for (int b : pairs) out.push_back(static_cast<uint8_t>(b));
    return out;
}

// A sprite of the given size whose pixels are `colour`, one pair per run.
Bytes plainSprite(int width, int height, uint8_t colour) {
    Bytes out = bytesOf(std::to_string(height) + "\r\n" + std::to_string(width) + "\r\n");
    // One pair covers two pixels, and an odd width is rounded up to a whole pair. 31 x 25 gives 16
    // pairs a row and 400 runs in all.
    for (int i = 0; i < (width + 1) / 2 * height; ++i) {
        out.push_back(1);
        // The low four bits are the left pixel and the high four the right, so colour 11 becomes
        // 0xBB. The colour must be below 16, or it would spill into the other pixel.
        out.push_back(static_cast<uint8_t>(colour | colour << 4));
    }
    return out;
}

// ---- decoding sprites ----

struct SpriteCase {
    const char* what;
    Bytes file;
    int width, height;
    Bytes pixels;  // stride * height
};

// Compares the decoded pixels with hand-worked rows. A run is a count followed by a pair byte
// whose low digit is the left pixel: {2, 0x21, 1, 0x43} gives 1 2 1 2 3 4. Rows do not restart the
// run, so in the second case three pairs of 0x21 fill row 1 and put one pair into row 2.
TEST(SpriteDecoding, PixelsFromRuns) {
    const SpriteCase cases[] = {
        {"runs stop at each row end",
         spriteFile("2\r\n4\r\n", {2, 0x21, 1, 0x43, 1, 0x65}),
         4,
         2,
         {1, 2, 1, 2, 3, 4, 5, 6}},
        {"a run crosses the row end",
         spriteFile("2\r\n4\r\n", {3, 0x21, 1, 0x65}),
         4,
         2,
         {1, 2, 1, 2, 1, 2, 5, 6}},
        {"one run fills every row", spriteFile("3\r\n2\r\n", {3, 0x77}), 2, 3, {7, 7, 7, 7, 7, 7}},
        {"0x50 is the right pixel only, 0x05 the left",
         spriteFile("1\r\n4\r\n", {1, 0x50, 1, 0x05}),
         4,
         1,
         {0, 5, 5, 0}},
        {"a count of 0 adds nothing",
         spriteFile("1\r\n4\r\n", {0, 0xFF, 1, 0x21, 0, 0x99, 1, 0x43}),
         4,
         1,
         {1, 2, 3, 4}},
        {"an odd width keeps the pair's right pixel beyond it",
         spriteFile("2\r\n3\r\n", {2, 0x21, 2, 0x43}),
         3,
         2,
         {1, 2, 1, 2, 3, 4, 3, 4}},
        {"blanks before the number and text after it",
         spriteFile("  1 rows\r\n\t2 columns\r\n", {1, 0x98}),
         2,
         1,
         {8, 9}},
        {"bare LF or CR line ends", spriteFile("1\n2\r", {1, 0xA1}), 2, 1, {1, 10}},
        {"bytes after the last row are not read", spriteFile("1\r\n2\r\n", {1, 0x31, 7}), 2, 1, {1, 3}},
    };
    for (const SpriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        const std::optional<Sprite> sprite = parseSprite(c.file, "TEST.SPR", error);
        // A fatal check, because the lines below dereference the optional and an empty one must
        // not be read.
        ASSERT_TRUE(sprite) << error;
        EXPECT_EQ(sprite->width, c.width);
        EXPECT_EQ(sprite->height, c.height);
        // The stride is the width rounded up to an even number. Width 3 gives stride 4, so the
        // pixel list of the odd-width case has 8 entries for 2 rows and not 6.
        EXPECT_EQ(sprite->stride, (c.width + 1) / 2 * 2);
        EXPECT_EQ(sprite->pixels, c.pixels);
    }
}

TEST(SpriteDecoding, CountAndPairBytesMayBeLineEndCharacters) {
    // 13 repeats of the pair 0x0A (left 10, right 0) fill 26 columns of a row.
    std::string error;
    // The count is 13 (CR) and the pair is 10 (LF), right after the width line. A reader that
    // still looked for line ends here would swallow the only run and report missing pixel data.
    const std::optional<Sprite> sprite = parseSprite(spriteFile("1\r\n26\r\n", {13, 10}), "TEST.SPR", error);
    ASSERT_TRUE(sprite) << error;
    // Stops the test before the loop indexes pixels that might not be there.
    ASSERT_EQ(sprite->pixels.size(), 26u);
    for (int i = 0; i < 26; ++i) EXPECT_EQ(sprite->pixels[i], i % 2 == 0 ? 10 : 0) << i;
}

// One damaged file with the exact message expected for it. The sprite and the picture tests both
// use this type.
struct BadFile {
    const char* what;
    Bytes file;
    const char* message;
};

// Each case breaks one rule of the format, and the whole message is compared, so a change of
// wording in the reader has to be made here too. Rows in the messages count from 1: a 4 x 2 sprite
// needs four pairs, three pairs fill row 1 and half of row 2, and the report is "row 2 of 2". Five
// pairs for the same size are a run past the last row.
TEST(SpriteDecoding, DamagedFilesAreRefusedWithTheReason) {
    const BadFile cases[] = {
        {"empty file", {}, "TEST.SPR: the height line is not a number"},
        {"letters for the height", bytesOf("abc\r\n2\r\n"), "TEST.SPR: the height line is not a number"},
        {"a letter right after the digits", bytesOf("25x\r\n30\r\n"),
         "TEST.SPR: the height line is not a number"},
        {"a sign", bytesOf("-3\r\n30\r\n"), "TEST.SPR: the height line is not a number"},
        {"no width line", bytesOf("25\r\n\r\n"), "TEST.SPR: the width line is not a number"},
        {"no line end after the height", bytesOf("25"), "TEST.SPR: the file ends in the height line"},
        {"height 0", bytesOf("0\r\n2\r\n"), "TEST.SPR: the height is 0"},
        {"width too large", bytesOf("1\r\n99999999999\r\n"), "TEST.SPR: the width is too large"},
        {"no pixel data", bytesOf("2\r\n2\r\n"), "TEST.SPR: the pixel data ends in row 1 of 2"},
        {"data ends in the second row", spriteFile("2\r\n4\r\n", {3, 0x11}),
         "TEST.SPR: the pixel data ends in row 2 of 2"},
        {"half a pair at the end", spriteFile("1\r\n4\r\n", {1, 0x11, 1}),
         "TEST.SPR: the pixel data ends in row 1 of 1"},
        {"a run past the last row", spriteFile("2\r\n4\r\n", {3, 0x11, 2, 0x22}),
         "TEST.SPR: a run goes on past the last row"},
        {"one run far past the end", spriteFile("1\r\n2\r\n", {255, 0x11}),
         "TEST.SPR: a run goes on past the last row"},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(parseSprite(c.file, "TEST.SPR", error));
        EXPECT_EQ(error, c.message);
    }
}

// The table pins down the size rule of each kind. Army and fortress accept exactly 30 x 25, a raid
// sprite passes at 20 x 20 and at 30 x 25 but not below 20 or above 30 x 25, and plain drawing and
// the unlisted kind 7 take the sizes tried here.
TEST(SpriteDecoding, EachRecordingKindHoldsOnlyItsMarkerSize) {
    struct KindCase {
        int width, height, kind;
        bool fits;
    };
    const KindCase cases[] = {
        {30, 25, spriteArmy, true},     {31, 25, spriteArmy, false},
        {30, 26, spriteArmy, false},    {29, 25, spriteArmy, false},
        {30, 25, spriteFortress, true}, {30, 24, spriteFortress, false},
        {20, 20, spriteRaid, true},     {30, 25, spriteRaid, true},
        {19, 20, spriteRaid, false},    {20, 26, spriteRaid, false},
        {31, 20, spriteRaid, false},    {500, 250, spriteDraw, true},
        {1, 1, spriteDraw, true},       {640, 480, 7, true},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " kind " +
                     std::to_string(c.kind));
        // Just the width and height are filled in. The size check has to reach its answer without
        // pixel data.
        Sprite sprite;
        sprite.width = c.width;
        sprite.height = c.height;
        std::string error;
        EXPECT_EQ(checkSpriteForKind(sprite, c.kind, "M.SPR", error), c.fits);
        // A sprite that fits must leave the message empty. For one that does not, rfind with
        // position 0 can match only at the very start, so a result of 0 means that the message
        // begins with the file name and the actual size.
        if (c.fits)
            EXPECT_EQ(error, "");
        else
            EXPECT_EQ(
                error.rfind(
                    "M.SPR: the sprite is " + std::to_string(c.width) + " x " + std::to_string(c.height), 0),
                0u)
                << error;
    }
}

// ---- decoding pictures ----

// The picture file for a buffer: lines of 80 bytes, CR LF between them.
Bytes pictureFile(const Bytes& buffer, bool endLastLine) {
    Bytes out;
    for (size_t i = 0; i < buffer.size(); ++i) {
        out.push_back(buffer[i]);
        // Index 79, 159 and so on is the last byte of a full line. The 224-byte buffer gets a CR
        // LF after byte 80 and another after byte 160, which makes a file of 228 bytes.
        if (i % 80 == 79 && (i + 1 < buffer.size() || endLastLine)) {
            out.push_back(13);
            out.push_back(10);
        }
    }
    return out;
}

// width x height picture whose data bytes count up from 1 (so 10 and 13 occur).
Bytes countingPicture(int width, int height) {
    // The header is two little-endian words holding width - 1 and height - 1. The high bytes are
    // fixed at 0, so neither side may be larger than 256 here.
    Bytes buffer = {static_cast<uint8_t>(width - 1), 0, static_cast<uint8_t>(height - 1), 0};
    // Two pixels share a byte and each row starts on a new byte, so 19 x 7 takes 10 * 7 = 70 data
    // bytes.
    const int data = (width + 1) / 2 * height;
    for (int i = 0; i < data; ++i) buffer.push_back(static_cast<uint8_t>(i + 1));
    return buffer;
}

// Checks that line ends are taken out at the right places and nowhere else. The buffers are sized
// around the 80-byte line: below it, exactly on it, just over it and across three lines.
TEST(PictureDecoding, LinesOfEightyBytes) {
    const Bytes oneLine = countingPicture(19, 7);      // 4 + 10 * 7 = 74 bytes
    const Bytes exactLine = countingPicture(19, 8);    // 84: a short last line of 4
    const Bytes threeLines = countingPicture(40, 11);  // 224: 80, 80, 64
    const Bytes eighty = countingPicture(38, 4);       // 4 + 19 * 4 = 80: one full line
    struct Case {
        const char* what;
        Bytes file, expected;
    };
    Bytes crOnly = pictureFile(threeLines, false);
    // In the file, index 80 is the first CR and 81 its LF. Removing the LF shifts the second line
    // down by one byte, and the decoded buffer must still be the same.
    crOnly.erase(crOnly.begin() + 81);  // the first line ends with CR alone
    Bytes trailing = pictureFile(exactLine, true);
    trailing.insert(trailing.end(), {1, 2, 3, 13, 10});
    const Case cases[] = {
        {"a single short line without a line end", pictureFile(oneLine, false), oneLine},
        {"a short last line without a line end", pictureFile(exactLine, false), exactLine},
        {"a short last line with a line end", pictureFile(exactLine, true), exactLine},
        {"three lines", pictureFile(threeLines, false), threeLines},
        {"exactly one line, no line end", pictureFile(eighty, false), eighty},
        {"exactly one line with its line end", pictureFile(eighty, true), eighty},
        {"CR alone ends a line", crOnly, threeLines},
        {"bytes after the picture are ignored", trailing, exactLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        const std::optional<PictureBuffer> picture = parsePicture(c.file, "P.PCC", error);
        ASSERT_TRUE(picture) << error;
        EXPECT_EQ(*picture, c.expected);
        // The header stores the size less 1, so adding 1 gives the width and height. With both
        // first corners at 1 and the last corners included, imageSize then measures exactly that
        // picture: 224 bytes for 40 x 11.
        EXPECT_EQ(picture->size(), imageSize(1, 1, c.expected[0] + 1, c.expected[2] + 1));
    }
}

TEST(PictureDecoding, BytesThirteenAndTenInsideALineAreData) {
    // Two rows of two bytes make four data bytes, all of them line-end values. The whole file is 8
    // bytes, far short of a line end at byte 80, so it must come back unchanged.
    Bytes buffer = {3, 0, 1, 0, 13, 10, 13, 10};  // 4 x 2
    std::string error;
    // Comparing an optional with a plain value is false when the optional is empty, so a refused
    // file fails here without a separate check.
    EXPECT_EQ(parsePicture(buffer, "P.PCC", error), buffer) << error;
}

// The sizes in the messages come from the full 16-bit header words plus 1: bytes {4, 1} are 260,
// reported as 261. The byte counts include the 4 header bytes but not the line ends, so a 10 x 10
// picture needs 4 + 5 * 10 = 54.
TEST(PictureDecoding, DamagedFilesAreRefusedWithTheReason) {
    Bytes longLine = pictureFile(countingPicture(40, 11), false);
    // The extra byte goes in front of the first CR, so that line has 81 bytes before its end.
    longLine.insert(longLine.begin() + 80, 0x55);
    Bytes lfOnly = pictureFile(countingPicture(40, 11), false);
    // Takes out the first CR and leaves its LF. Unlike a CR alone, an LF alone does not end a
    // line.
    lfOnly.erase(lfOnly.begin() + 80);
    Bytes noSecondLineEnd = pictureFile(countingPicture(40, 11), false);
    noSecondLineEnd.erase(noSecondLineEnd.begin() + 162, noSecondLineEnd.begin() + 164);
    Bytes shortByOne = pictureFile(countingPicture(19, 8), false);
    const Bytes threeLines = countingPicture(40, 11);
    const Bytes firstLineOnly = pictureFile(Bytes(threeLines.begin(), threeLines.begin() + 80), true);
    shortByOne.pop_back();
    const BadFile cases[] = {
        {"empty", {}, "P.PCC: the file is too short for a picture header"},
        {"three bytes", {1, 0, 1}, "P.PCC: the file is too short for a picture header"},
        {"width of 256", {255, 0, 0, 0}, "P.PCC: the picture is 256 x 1, larger than 255 x 255"},
        {"a high byte in the width", {4, 1, 0, 0}, "P.PCC: the picture is 261 x 1, larger than 255 x 255"},
        {"a high byte in the height", {4, 0, 0, 2}, "P.PCC: the picture is 5 x 513, larger than 255 x 255"},
        {"the header alone", {9, 0, 9, 0}, "P.PCC: the picture ends after 4 of 54 bytes"},
        {"one byte short", shortByOne, "P.PCC: the picture ends after 83 of 84 bytes"},
        {"a line of 81 bytes", longLine, "P.PCC: line 1 is not 80 bytes long"},
        {"LF without CR", lfOnly, "P.PCC: line 1 is not 80 bytes long"},
        {"the second line end missing", noSecondLineEnd, "P.PCC: line 2 is not 80 bytes long"},
        {"the file ends after a full line", firstLineOnly, "P.PCC: the picture ends after 80 of 224 bytes"},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(parsePicture(c.file, "P.PCC", error));
        EXPECT_EQ(error, c.message);
    }
}

// ---- loading from the data directory ----

void writeFile(const std::string& path, const Bytes& bytes) {
    // Binary mode keeps the bytes as given. In text mode some platforms would turn each 10 into 13
    // 10 and spoil the fixture. The stream closes on return, so the file is complete before a test
    // loads it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Takes a copy with one byte per pixel, so that a snapshot stays as it was while later calls draw.
// Pixel (x, y) is at y * screenWidth + x.
Bytes screenBytes() {
    return Bytes(framebuffer(), framebuffer() + screenWidth * screenHeight);
}

// The headless platform on a data folder of the test's own, holding the
// display and font files and whatever fixtures a test writes.
class PictureFiles : public ::testing::Test {
protected:
    // The order matters. The display and font files must be in the data folder before the platform
    // and graphics start, and the backdrop can be drawn only after that. A failed ASSERT ends
    // SetUp, and GoogleTest then skips the test body.
    void SetUp() override {
        dir = scratchDir("data");
        for (const char* name : {"EGAVGA.BGI", "GOTH.CHR"})
            std::filesystem::copy_file(std::string(SIRVETU_DATA_DIR) + "/" + name, dir + "/" + name);
        PlatformOptions options;
        options.headless = true;
        options.dataDir = dir;
        options.saveDir = scratchDir("save");
        ASSERT_TRUE(startPlatform(options, error)) << error;
        ASSERT_TRUE(initGraph(error)) << error;
        // The three marker images are global and outlive a test. They are cleared so that a test
        // that expects zeros does not see what an earlier test recorded.
        std::memset(armyMarkerImage, 0, sizeof armyMarkerImage);
        std::memset(fortressMarkerImage, 0, sizeof fortressMarkerImage);
        std::memset(raidMarkerImage, 0, sizeof raidMarkerImage);
        // A striped backdrop, so that drawing and capturing can be told apart.
        for (int y = 0; y < screenHeight; ++y)
            for (int x = 0; x < screenWidth; ++x) putPixel(x, y, (x + y) % 3 == 0 ? 9 : 1);
    }
    // GoogleTest calls this even when SetUp or the test body stopped at a fatal failure, so the
    // platform does not stay up for the next test.
    void TearDown() override { stopPlatform(); }
    void fixture(const std::string& name, const Bytes& bytes) { writeFile(dir + "/" + name, bytes); }

    std::string dir;
    std::string error;
};

// A 30 x 25 sprite: colour (row + column) % 5 + 10 with a transparent hole
// where row and column are both below 3, written in runs of one pair.
Bytes markerSprite(int width, int height) {
    Bytes out = bytesOf(std::to_string(height) + "\r\n" + std::to_string(width) + "\r\n");
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; column += 2) {
            // Gives 0 in the hole and 10 to 14 elsewhere, which fits in four bits. In row 0 the
            // pair at columns 2 and 3 is 0 and 13, written as 0xD0, so one pair can be half
            // transparent.
            auto colour = [&](int c) { return row < 3 && c < 3 ? 0 : (row + c) % 5 + 10; };
            out.push_back(1);
            out.push_back(static_cast<uint8_t>(colour(column) | colour(column + 1) << 4));
        }
    return out;
}
// The expected colour of one pixel of markerSprite. The formula repeats the one in its lambda, and
// the two must be changed together.
int markerColour(int row, int column) {
    return row < 3 && column < 3 ? 0 : (row + column) % 5 + 10;
}

// The two rows decode to 0 5 5 0 and 12 3 12 3. Colour 0 must leave the backdrop alone, and the
// differing letter case of the names shows that the file is found regardless of it.
TEST_F(PictureFiles, KindZeroDrawsAndLeavesTransparentPixels) {
    fixture("pair.spr", spriteFile("2\r\n4\r\n", {1, 0x50, 1, 0x05, 2, 0x3C}));
    const Bytes before = screenBytes();
    // A marker value: plain drawing must hand the buffer back untouched.
    PictureBuffer picture = {42};
    ASSERT_TRUE(loadSprite(100, 50, "PAIR.SPR", picture, spriteDraw, error)) << error;
    // The backdrop here is 9, since 100 + 50 divides by 3, so a reader that drew colour 0 would be
    // caught. The same holds at x = 103.
    EXPECT_EQ(getPixel(100, 50), before[50 * screenWidth + 100]);  // 0x50: left transparent
    EXPECT_EQ(getPixel(101, 50), 5);
    EXPECT_EQ(getPixel(102, 50), 5);  // 0x05: right transparent
    EXPECT_EQ(getPixel(103, 50), before[50 * screenWidth + 103]);
    for (int x = 100; x < 104; ++x) EXPECT_EQ(getPixel(x, 51), x % 2 == 0 ? 12 : 3) << x;
    EXPECT_EQ(picture, PictureBuffer{42});
    // Nothing outside the sprite's 4 x 2 area changed.
    Bytes after = screenBytes();
    for (int y = 50; y < 52; ++y)
        for (int x = 100; x < 104; ++x) after[y * screenWidth + x] = before[y * screenWidth + x];
    // The 4 x 2 area has been put back to its old pixels in the copy, so whatever still differs
    // was changed outside the sprite.
    EXPECT_EQ(after, before);
}

// Both files describe the same nine pairs, three to a row. The first splits them 4 and 5, so its
// runs cross row ends; the second breaks its runs at the ends of rows. Row 2 is 1 2 3 4 3 4 in
// both.
TEST_F(PictureFiles, RunsAcrossRowEndsDrawLikeRowAlignedRuns) {
    fixture("cross.spr", spriteFile("3\r\n6\r\n", {4, 0x21, 5, 0x43}));
    fixture("rows.spr", spriteFile("3\r\n6\r\n", {3, 0x21, 1, 0x21, 2, 0x43, 3, 0x43}));
    PictureBuffer unused;
    ASSERT_TRUE(loadSprite(10, 10, "cross.spr", unused, spriteDraw, error)) << error;
    ASSERT_TRUE(loadSprite(30, 10, "rows.spr", unused, spriteDraw, error)) << error;
    for (int y = 10; y < 13; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(getPixel(10 + x, y), getPixel(30 + x, y)) << x << "," << y;
    // Fixed colours as well, so that two equally wrong drawings do not pass.
    EXPECT_EQ(getPixel(10, 11), 1);
    EXPECT_EQ(getPixel(12, 11), 3);
}

TEST_F(PictureFiles, KindTwoDrawsCapturesAndRecordsTheArmy) {
    fixture("MEHED.SPR", markerSprite(30, 25));
    PictureBuffer picture;
    ASSERT_TRUE(loadSprite(80, 400, "mehed.spr", picture, spriteArmy, error)) << error;
    // The corners are inclusive: 80 to 109 is 30 columns and 400 to 424 is 25 rows.
    ASSERT_EQ(picture.size(), imageSize(80, 400, 109, 424));
    Bytes expected(picture.size());
    getImage(80, 400, 109, 424, expected.data());
    EXPECT_EQ(picture, expected);  // the screen after drawing
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 30; ++column) {
            // The marker keeps the sprite's own colours, with 0 in the hole, while the captured
            // picture holds the backdrop there.
            ASSERT_EQ(armyMarkerImage[row][column], markerColour(row, column)) << row << "," << column;
            if (markerColour(row, column) > 0) {
                EXPECT_EQ(getPixel(80 + column, 400 + row), markerColour(row, column));
            }
        }
    EXPECT_EQ(getPixel(80, 400), 9);  // the transparent corner shows the backdrop
}

TEST_F(PictureFiles, KindThreeRecordsTheFortressAndTouchesNothingElse) {
    fixture("LINNUS.SPR", markerSprite(30, 25));
    const Bytes before = screenBytes();
    PictureBuffer picture = {1, 2, 3};
    ASSERT_TRUE(loadSprite(550, 400, "linnus.spr", picture, spriteFortress, error)) << error;
    EXPECT_EQ(screenBytes(), before);
    EXPECT_EQ(picture, (PictureBuffer{1, 2, 3}));
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 30; ++column)
            ASSERT_EQ(fortressMarkerImage[row][column], markerColour(row, column)) << row << "," << column;
    // At row 10, column 10 the sprite's colour is 10, so writing to the wrong marker would show as
    // something other than 0.
    EXPECT_EQ(armyMarkerImage[10][10], 0);
}

TEST_F(PictureFiles, KindFourCapturesTheScreenWithoutDrawing) {
    fixture("RMEHED.SPR", markerSprite(20, 20));
    const Bytes before = screenBytes();
    PictureBuffer picture;
    ASSERT_TRUE(loadSprite(510, 405, "rmehed.spr", picture, spriteRaid, error)) << error;
    // The screen has to be unchanged before the capture below is compared, because that comparison
    // reads the area again from the current screen.
    EXPECT_EQ(screenBytes(), before);
    ASSERT_EQ(picture.size(), imageSize(510, 405, 529, 424));
    Bytes expected(picture.size());
    getImage(510, 405, 529, 424, expected.data());
    EXPECT_EQ(picture, expected);  // the backdrop, not the sprite
    for (int row = 0; row < 20; ++row)
        for (int column = 0; column < 20; ++column)
            ASSERT_EQ(raidMarkerImage[row][column], markerColour(row, column)) << row << "," << column;
}

// The captured area follows the sprite's full 30 x 25, but the marker takes the top left part. Row
// 19, column 19 must hold the sprite's colour at the same place, 38 % 5 + 10 = 13.
TEST_F(PictureFiles, KindFourKeepsTheCornerOfALargerSprite) {
    fixture("RMEHED.SPR", markerSprite(30, 25));
    PictureBuffer picture;
    ASSERT_TRUE(loadSprite(0, 0, "RMEHED.SPR", picture, spriteRaid, error)) << error;
    EXPECT_EQ(picture.size(), imageSize(0, 0, 29, 24));
    EXPECT_EQ(raidMarkerImage[19][19], markerColour(19, 19));
}

TEST_F(PictureFiles, OtherKindsReadTheFileAndDoNothingElse) {
    fixture("m.spr", markerSprite(30, 25));
    const Bytes before = screenBytes();
    // Numbers between, above and below the handled kinds. They succeed as long as the file can be
    // read, and the buffer, screen and markers must stay as they were.
    for (int kind : {1, 5, -1, 255}) {
        PictureBuffer picture = {7};
        EXPECT_TRUE(loadSprite(0, 0, "m.spr", picture, kind, error)) << error;
        EXPECT_EQ(picture, PictureBuffer{7});
    }
    EXPECT_EQ(screenBytes(), before);
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 30; ++column) {
            ASSERT_EQ(armyMarkerImage[row][column], 0);
            ASSERT_EQ(fortressMarkerImage[row][column], 0);
        }
    EXPECT_EQ(raidMarkerImage[5][5], 0);
}

// Placed at (625, 470), the sprite would reach (654, 494) on a 640 x 480 screen. Only the drawing
// is cut off: the buffer size and the marker still cover all 30 x 25 pixels.
TEST_F(PictureFiles, ASpriteLeavingTheScreenIsClipped) {
    fixture("edge.spr", plainSprite(30, 25, 11));
    PictureBuffer picture;
    ASSERT_TRUE(loadSprite(625, 470, "edge.spr", picture, spriteArmy, error)) << error;
    EXPECT_EQ(getPixel(639, 479), 11);
    EXPECT_EQ(picture.size(), imageSize(625, 470, 654, 494));
    EXPECT_EQ(armyMarkerImage[24][29], 11);
}

TEST_F(PictureFiles, SpriteFailuresNameTheFile) {
    fixture("BIG.SPR", plainSprite(31, 25, 3));
    fixture("BAD.SPR", bytesOf("twenty\r\n30\r\n"));
    // A row of 30 takes 15 pairs, so 100 pairs fill six rows and 10 pairs of the seventh, which is
    // where the message says the data ends.
    fixture("SHORT.SPR", spriteFile("25\r\n30\r\n", {100, 0x11}));
    const Bytes before = screenBytes();
    PictureBuffer picture;
    // A missing file is reported under the name that was asked for, but a file that was found is
    // reported under its name on disk, which is why "bad.spr" gives "BAD.SPR".
    const struct {
        const char* name;
        int kind;
        const char* message;
    } cases[] = {
        {"none.spr", spriteDraw, "none.spr: the file is missing"},
        {"bad.spr", spriteDraw, "BAD.SPR: the height line is not a number"},
        {"short.spr", spriteFortress, "SHORT.SPR: the pixel data ends in row 7 of 25"},
        {"big.spr", spriteArmy, "BIG.SPR: the sprite is 31 x 25, the marker needs 30 x 25"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(loadSprite(0, 0, c.name, picture, c.kind, error)) << c.name;
        EXPECT_EQ(error, c.message);
    }
    // The same 31 x 25 file is fine for plain drawing, as the size rule belongs to the marker.
    // Column 30 is the one that made it too wide for the army.
    EXPECT_TRUE(loadSprite(0, 0, "big.spr", picture, spriteDraw, error)) << error;
    EXPECT_EQ(getPixel(30, 0), 3);
    // The refused loads drew nothing and recorded nothing.
    EXPECT_TRUE(std::all_of(&fortressMarkerImage[0][0], &fortressMarkerImage[0][0] + 750,
                            [](uint8_t c) { return c == 0; }));
    EXPECT_EQ(before[100 * screenWidth + 100], getPixel(100, 100));
}

TEST_F(PictureFiles, APictureIsFoundWithoutRegardToCaseAndDrawsWithPutImage) {
    // In a picture byte the high digit is the left pixel, the reverse of a sprite pair. 0x12 0x30
    // is the row 1 2 3 with a padding digit at the end.
    Bytes buffer = {2, 0, 1, 0, 0x12, 0x30, 0x45, 0x60};  // 3 x 2
    fixture("LAEV.PCC", pictureFile(buffer, true));
    PictureBuffer picture;
    uint16_t size = 0;
    int searchResult = -1;
    bool loaded = false;
    // The caller gives the bare name; the extension is added by the loader.
    ASSERT_TRUE(loadPicture("laev", picture, size, searchResult, loaded, error)) << error;
    EXPECT_EQ(searchResult, 0);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(size, 8);
    EXPECT_EQ(picture, buffer);
    // XORPut combines with what is on the screen. On a cleared screen the result is the picture's
    // own colours.
    clearDevice();
    putImage(10, 10, picture.data(), XORPut);
    EXPECT_EQ(getPixel(10, 10), 1);
    EXPECT_EQ(getPixel(11, 10), 2);
    EXPECT_EQ(getPixel(12, 10), 3);
    EXPECT_EQ(getPixel(13, 10), 0);
    EXPECT_EQ(getPixel(11, 11), 5);
}

// A missing picture is not an error: the call returns true and leaves the message out of it. A
// caller has to look at searchResult or loaded, since the buffer and size keep their old values,
// here 9 9 and 77.
TEST_F(PictureFiles, AMissingPictureChangesNothingButTheSearchResult) {
    PictureBuffer picture = {9, 9};
    uint16_t size = 77;
    int searchResult = 0;
    bool loaded = false;
    EXPECT_TRUE(loadPicture("ankur", picture, size, searchResult, loaded, error)) << error;
    EXPECT_EQ(searchResult, fileNotFound);
    EXPECT_EQ(picture, (PictureBuffer{9, 9}));
    EXPECT_EQ(size, 77);
    EXPECT_FALSE(loaded);
}

TEST_F(PictureFiles, ADamagedPictureNamesTheFile) {
    // The header says 80 x 53, which needs 4 + 40 * 53 = 2124 bytes, and the file stops after 7.
    fixture("vehkl3.pcc", Bytes{79, 0, 52, 0, 1, 2, 3});
    PictureBuffer picture;
    uint16_t size = 0;
    int searchResult = 0;
    bool loaded = false;
    EXPECT_FALSE(loadPicture("VEHKL3", picture, size, searchResult, loaded, error));
    EXPECT_EQ(error, "vehkl3.pcc: the picture ends after 7 of 2124 bytes");
    EXPECT_TRUE(picture.empty());
    EXPECT_FALSE(loaded);
}

// ---- the installed pictures ----

class InstalledPictures : public HeadlessTest {};

// Takes the array by reference so that Rows and Columns are deduced, and one function serves
// markers of different sizes.
template <size_t Rows, size_t Columns>
void expectMarker(const uint8_t (&image)[Rows][Columns], const char* what) {
    int drawn = 0;
    for (size_t row = 0; row < Rows; ++row)
        for (size_t column = 0; column < Columns; ++column) {
            // Colour 6 is the border colour, which a marker may not contain.
            EXPECT_NE(image[row][column], 6) << what << " " << row << "," << column;
            drawn += image[row][column] != 0;
        }
    // A marker is a picture, not a filled box and not an empty one.
    EXPECT_GT(drawn, static_cast<int>(Rows * Columns) / 4) << what;
    // Together with the check above, a 30 x 25 marker must have from 188 to 749 pixels that are
    // not 0.
    EXPECT_LT(drawn, static_cast<int>(Rows * Columns)) << what;
}

TEST_F(InstalledPictures, MarkersLoadWithTheirKinds) {
    PictureBuffer army, unused, raid;
    std::string error;
    ASSERT_TRUE(loadSprite(80, 400, "mehed.spr", army, spriteArmy, error)) << error;
    ASSERT_TRUE(loadSprite(550, 400, "linnus.spr", unused, spriteFortress, error)) << error;
    ASSERT_TRUE(loadSprite(510, 405, "rmehed.spr", raid, spriteRaid, error)) << error;
    expectMarker(armyMarkerImage, "army");
    expectMarker(fortressMarkerImage, "fortress");
    expectMarker(raidMarkerImage, "raid");
    EXPECT_EQ(army.size(), imageSize(0, 0, 29, 24));
    EXPECT_EQ(raid.size(), imageSize(0, 0, 19, 19));
}

TEST_F(InstalledPictures, ShipAnchorAndFightPicturesFitWhereTheyAreDrawn) {
    struct Limit {
        const char* name;
        int maxWidth, maxHeight;
    };
    const Limit limits[] = {{"ankur", 40, 32},  {"laev", 40, 32},   {"vehkl1", 80, 53}, {"vehkl2", 80, 53},
                            {"vehkl3", 80, 53}, {"vehkl4", 80, 53}, {"vehkl5", 80, 53}};
    std::vector<PictureBuffer> fights;
    for (const Limit& limit : limits) {
        SCOPED_TRACE(limit.name);
        PictureBuffer picture;
        uint16_t size = 0;
        int searchResult = -1;
        bool loaded = false;
        std::string error;
        ASSERT_TRUE(loadPicture(limit.name, picture, size, searchResult, loaded, error)) << error;
        ASSERT_EQ(searchResult, 0);
        // The low bytes are enough for the size, because the reader refuses pictures larger than
        // 255 x 255.
        const int width = picture[0] + 1, height = picture[2] + 1;
        EXPECT_LE(width, limit.maxWidth);
        EXPECT_LE(height, limit.maxHeight);
        EXPECT_EQ(size, imageSize(1, 1, width, height));
        bool anyPixel = false;
        // Starts after the 4 header bytes. Each byte holds two pixels, so both halves are tested
        // for the border colour.
        for (size_t i = 4; i < picture.size(); ++i) {
            EXPECT_NE(picture[i] >> 4, 6);
            EXPECT_NE(picture[i] & 15, 6);
            anyPixel = anyPixel || picture[i] != 0;
        }
        EXPECT_TRUE(anyPixel);
        if (limit.name[0] == 'v') fights.push_back(picture);
    }
    // The fight must be seen to change from one picture to the next.
    for (size_t a = 0; a < fights.size(); ++a)
        for (size_t b = a + 1; b < fights.size(); ++b) {
            // Counts differing data bytes for each pair of fight pictures, ten pairs from five. If
            // the sizes differ, only the length they share is compared.
            size_t differing = 0;
            for (size_t i = 4; i < std::min(fights[a].size(), fights[b].size()); ++i)
                differing += fights[a][i] != fights[b][i];
            EXPECT_GT(differing, 100u) << "pictures " << a + 1 << " and " << b + 1;
        }
}

TEST_F(InstalledPictures, AFightPictureLeavesNoTrailInTheArena) {
    // The battle clears the column a picture leaves on its way right (from
    // row 3 down) but nothing on its way left: the picture's edge columns
    // must be background.
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE(k);
        PictureBuffer picture;
        uint16_t size = 0;
        int searchResult = 0;
        bool loaded = false;
        std::string error;
        ASSERT_TRUE(loadPicture("vehkl" + std::to_string(k), picture, size, searchResult, loaded, error))
            << error;
        clearDevice();
        // CopyPut replaces what is on the screen, so getPixel reads the picture's own pixels,
        // colour 0 included.
        putImage(0, 0, picture.data(), CopyPut);
        const int width = picture[0] + 1, height = picture[2] + 1;
        for (int y = 0; y < height; ++y) {
            EXPECT_EQ(getPixel(width - 1, y), 0) << y;
            // Below row 2 the left column may be coloured, since the battle clears those rows
            // itself.
            if (y < 3) {
                EXPECT_EQ(getPixel(0, y), 0) << y;
            }
        }
    }
}

// XOR can make colour 6 from pictures that do not contain it: a 7 over a wave pixel of 1 gives 6.
// Looking at the picture bytes is therefore not enough, and the result on the sea is checked.
TEST_F(InstalledPictures, ShipAndAnchorOverTheSeaNeverMakeTheBorderColour) {
    // The sea: blue waves (1) on index 0, as the main screen fills it.
    const uint8_t waves[8] = {0x70, 0x88, 0x07, 0x00, 0x70, 0x88, 0x07, 0x00};
    setFillPattern(waves, 1);
    bar(0, 0, 200, 100);
    const Bytes sea = screenBytes();
    for (const char* name : {"laev", "ankur"}) {
        SCOPED_TRACE(name);
        PictureBuffer picture;
        uint16_t size = 0;
        int searchResult = 0;
        bool loaded = false;
        std::string error;
        ASSERT_TRUE(loadPicture(name, picture, size, searchResult, loaded, error)) << error;
        // The fill pattern repeats every 8 pixels, so eight offsets try each way the picture can
        // line up with the waves. The pictures are at most 40 x 32 and stay inside the filled
        // area.
        for (int dx = 0; dx < 8; ++dx) {
            putImage(50 + dx, 30, picture.data(), XORPut);
            const Bytes drawn = screenBytes();
            EXPECT_EQ(std::count(drawn.begin(), drawn.end(), 6), 0) << dx;
            // Drawing the same picture a second time with XOR undoes the first, so the sea must
            // come back exactly and is ready for the next offset.
            putImage(50 + dx, 30, picture.data(), XORPut);
            EXPECT_EQ(screenBytes(), sea) << dx;
        }
    }
}

TEST(InstalledSaves, SixNewCampaignsOfJanuary1205WithTheSoundOn) {
    std::ifstream in(std::string(SIRVETU_DATA_DIR) + "/SEISUD.VRK", std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being read as a function
    // declaration.
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 1188 is six slots of 198 bytes. The check is fatal because everything below indexes the file
    // without testing the range.
    ASSERT_EQ(file.size(), 1188u);
    // Words are little-endian: 1205 is stored as 0xB5 0x04.
    auto word = [&](size_t at) { return file[at] | file[at + 1] << 8; };
    // Entry 0 is a filler, so that the list can be indexed with county numbers from 1 to 14.
    const int soldiers[15] = {0, 100, 150, 130, 100, 100, 200, 80, 50, 30, 90, 60, 20, 180, 200};
    for (int slot = 0; slot < 6; ++slot) {
        SCOPED_TRACE(slot + 1);
        const size_t base = 198u * slot;
        // All slots must equal the first byte for byte. For slot 0 this compares the range with
        // itself.
        EXPECT_TRUE(std::equal(file.begin(), file.begin() + 198, file.begin() + base));
        for (int c = 1; c <= 14; ++c) {
            // County records are 12 bytes each. County 3 of the second slot starts at 198 + 24 =
            // 222, and the 14 records end at offset 168 of a slot.
            const size_t county = base + 12u * (c - 1);
            EXPECT_EQ(word(county), soldiers[c]) << c;
            EXPECT_EQ(file[county + 6], c == 2 || c == 3 || c == 13 ? 1 : 0) << c;
            EXPECT_EQ(file[county + 11], 0) << c;
        }
        EXPECT_EQ(word(base + 2), 10);  // Saaremaa's catapults
        EXPECT_EQ(word(base + 168), 1);
        EXPECT_EQ(word(base + 174), 35);
        EXPECT_EQ(word(base + 176), 0);
        EXPECT_EQ(word(base + 182), 1205);
        EXPECT_EQ(word(base + 184), 900);
        const auto slotStart = file.begin() + static_cast<std::ptrdiff_t>(base);
        // The last 8 bytes of the slot, offsets 190 to 197, compared as single bytes and not as
        // words.
        const Bytes tail(slotStart + 190, slotStart + 198);
        EXPECT_EQ(tail, (Bytes{13, 1, 1, 0, 0, 3, 0, 1}));
    }
}

}  // namespace
