// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>

#include "pc/trace.h"
#include "toolkit_fixture.h"

using DrawTest = ToolkitTest;

// Checks the drawing helpers: number texts, sounds, text settings, row clearing, frames and the
// map markers. The tests on the toolkit fixture draw on the headless screen and then judge pixels
// or the logged texts and tones. The marker tests also share the global marker images and the
// saved background, which their fixture fills before each test and empties after it, so that they
// know what each marker pixel should be.
TEST(IntToText, PlainDecimalDigits) {
    const struct {
        uint16_t value;
        const char* text;
    } cases[] = {{0, "0"}, {7, "7"}, {10, "10"}, {1205, "1205"}, {65535, "65535"}};
    for (const auto& c : cases) EXPECT_EQ(intToText(c.value), c.text);
    // The cast wraps -1 to 65535, so the text has no minus sign.
    EXPECT_EQ(intToText(static_cast<uint16_t>(-1)), "65535");
}

TEST_F(DrawTest, BeepSoundsAndWaitsOnlyWhenSoundIsOn) {
    const uint64_t start = virtualMs();
    beep(1000, 25);
    EXPECT_GE(virtualMs() - start, 25u);
    ASSERT_EQ(toneLog().size(), 1u);
    EXPECT_EQ(toneLog()[0].hertz, 1000u);
    EXPECT_EQ(toneLog()[0].milliseconds, 25u);

    // The log still holds the first tone, so a size of 1 below means that no second one sounded,
    // and the unchanged clock that a silent beep does not wait either.
    soundOn = 0;
    const uint64_t silent = virtualMs();
    beep(1000, 25);
    EXPECT_EQ(virtualMs(), silent);
    EXPECT_EQ(toneLog().size(), 1u);
}

TEST_F(DrawTest, WipeLeavesABlackScreenAndColourZero) {
    drawBusyPicture();
    // Colours and line width are moved away from what is expected below, so that a wipe which left
    // one of them alone would fail.
    setColor(12);
    setBkColor(9);
    setLineStyle(SolidLn, 0, ThickWidth);
    wipeScreen();
    const std::vector<uint8_t> pixels = screenCopy();
    int lit = 0;
    for (uint8_t p : pixels) lit += p != 0;
    EXPECT_EQ(lit, 0);
    EXPECT_EQ(getColor(), 0);
    EXPECT_EQ(getBkColor(), 0);
    EXPECT_EQ(getLineThickness(), NormWidth);

    // keepSetting takes over the current colour, so the colour logged here shows that the wipe
    // also reached the text settings.
    drawText(100, 100, keepSetting, 2, LeftText, "x");
    EXPECT_EQ(textLog().back().colour, 0);
}

TEST_F(DrawTest, TextKeepsEverySettingGivenAs255) {
    drawText(320, 40, 4, 3, CenterText, cp437("Mõhu"));
    drawText(20, 60, keepSetting, keepSetting, keepSetting, cp437("Sõdurid"));
    EXPECT_TRUE(drawnAs("Sõdurid", {.x = 20, .y = 60, .colour = 4, .size = 3, .horiz = CenterText}));

    // Each call sets what the other keeps: colour 14 and RightText come from "a", and size 10 from
    // "b" itself.
    drawText(20, 80, 14, keepSetting, RightText, "a");
    drawText(20, 100, keepSetting, 10, keepSetting, "b");
    const TextEvent& last = textLog().back();
    EXPECT_EQ(last.colour, 14);
    EXPECT_EQ(last.size, 10);
    EXPECT_EQ(last.horiz, RightText);
}

TEST(TextWidth, CountTimesTheAdvanceOfTheSize) {
    // The entry for 0 is a filler that lets the size be the index. Size 4 advances by 14, so 33
    // characters take 33 * 14 = 462.
    const int advances[] = {0, 8, 9, 10, 14, 19, 23, 28, 34, 40, 50};
    for (uint8_t size = 1; size <= 10; ++size) EXPECT_EQ(textWidth(3, size), 3 * advances[size]) << int(size);
    EXPECT_EQ(textWidth(33, 4), 462);
    EXPECT_EQ(textWidth(0, 4), 0);
}

TEST_F(DrawTest, ClearTextRowCoversTheBandOfTheSize) {
    // top is the distance from y = 200 to the first row of the band and height the distance from
    // there to its last: size 4 clears rows 209 to 241. Both ends are included, across as well,
    // where a width of 100 reaches from 45 to 145.
    const struct {
        uint8_t size;
        int top, height;
    } cases[] = {{1, 5, 20}, {4, 9, 32}, {10, 39, 118}};
    for (const auto& c : cases) {
        fillScreen(7);
        clearTextRow(45, 200, 100, c.size, 2);
        const int y1 = 200 + c.top;
        const int y2 = y1 + c.height;
        EXPECT_EQ(getPixel(45, y1), 2) << int(c.size);
        EXPECT_EQ(getPixel(145, y2), 2) << int(c.size);
        EXPECT_EQ(getPixel(45, y1 - 1), 7) << int(c.size);
        EXPECT_EQ(getPixel(45, y2 + 1), 7) << int(c.size);
        EXPECT_EQ(getPixel(44, y1), 7) << int(c.size);
        EXPECT_EQ(getPixel(146, y2), 7) << int(c.size);
    }
}

// Outer outline on the given bounds, inner outline five pixels in, the band
// between them and everything outside left alone.
TEST_F(DrawTest, RoundFrameTouchesExactlyItsBounds) {
    fillScreen(2);
    // The first four numbers are the core rectangle. Radius 15 puts the inner outline at 220 - 15
    // = 205, and five pixels more put the outer one at 200; on the far sides the outer one stands
    // at 420 + 20 = 440 and 260 + 20 = 280.
    drawRoundFrame(220, 220, 420, 260, 5, 15);
    EXPECT_EQ(getColor(), 5);
    int outside = 0;
    int minX = 640, minY = 480, maxX = -1, maxY = -1;
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < screenWidth; ++x) {
            const int p = getPixel(x, y);
            if (p == 2) continue;
            // Counts pixels in a third colour, wherever they are; the bounds are judged by the
            // four extremes.
            if (p != 5) ++outside;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(minX, 200);
    EXPECT_EQ(minY, 200);
    EXPECT_EQ(maxX, 440);
    EXPECT_EQ(maxY, 280);
    // Only the straight stretches along the core rectangle are compared pixel by pixel, as the
    // arcs begin beyond its ends.
    for (int x = 220; x <= 420; ++x) {
        EXPECT_EQ(getPixel(x, 200), 5);
        EXPECT_EQ(getPixel(x, 205), 5);
        EXPECT_EQ(getPixel(x, 275), 5);
        EXPECT_EQ(getPixel(x, 280), 5);
        for (int y = 201; y <= 204; ++y) EXPECT_EQ(getPixel(x, y), 2);
        for (int y = 276; y <= 279; ++y) EXPECT_EQ(getPixel(x, y), 2);
    }
    for (int y = 220; y <= 260; ++y) {
        EXPECT_EQ(getPixel(200, y), 5);
        EXPECT_EQ(getPixel(205, y), 5);
        EXPECT_EQ(getPixel(435, y), 5);
        EXPECT_EQ(getPixel(440, y), 5);
        for (int x = 201; x <= 204; ++x) EXPECT_EQ(getPixel(x, y), 2);
        for (int x = 436; x <= 439; ++x) EXPECT_EQ(getPixel(x, y), 2);
    }
    // The corners are rounded: the corner points of the bounds stay as they were.
    EXPECT_EQ(getPixel(200, 200), 2);
    EXPECT_EQ(getPixel(440, 280), 2);
    EXPECT_EQ(getPixel(300, 240), 2);
}

TEST_F(DrawTest, FlatAndSharpFrames) {
    // Zero height: a rounded bar, straight along the top and bottom.
    fillScreen(0);
    drawRoundFrame(100, 100, 200, 100, 5, 10);
    for (int x = 100; x <= 200; ++x) {
        EXPECT_EQ(getPixel(x, 90), 5);
        EXPECT_EQ(getPixel(x, 110), 5);
    }
    EXPECT_EQ(getPixel(90, 100), 5);
    EXPECT_EQ(getPixel(210, 100), 5);
    EXPECT_EQ(getPixel(85, 100), 5);
    // This point is 11 columns and 9 rows from the arc's centre (100, 100), about 14.2 away, so it
    // lies between the outlines at 10 and 15 and stays black.
    EXPECT_EQ(getPixel(89, 91), 0);

    // Radius 0: the inner outline is the core rectangle itself.
    fillScreen(0);
    // The outer outline is still five pixels out, at 300 - 5 = 295.
    drawRoundFrame(300, 300, 400, 350, 5, 0);
    for (int x = 300; x <= 400; ++x) {
        EXPECT_EQ(getPixel(x, 300), 5);
        EXPECT_EQ(getPixel(x, 350), 5);
        EXPECT_EQ(getPixel(x, 295), 5);
    }
    for (int y = 300; y <= 350; ++y) {
        EXPECT_EQ(getPixel(300, y), 5);
        EXPECT_EQ(getPixel(400, y), 5);
        EXPECT_EQ(getPixel(295, y), 5);
    }
    EXPECT_EQ(getPixel(350, 325), 0);
}

// Gives both markers known pictures in which 0 is a gap. The army image has gaps where row +
// column divides by 3 and colours 9 to 11 elsewhere; the fortress image is a gap in its left half
// and colour 4 in its right.
class MarkerTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        for (int row = 0; row < 25; ++row)
            for (int column = 0; column < 30; ++column) {
                armyMarkerImage[row][column] =
                    static_cast<uint8_t>((row + column) % 3 == 0 ? 0 : 9 + row % 3);
                fortressMarkerImage[row][column] = static_cast<uint8_t>(column < 15 ? 0 : 4);
            }
        // The corners are inclusive, so this is room for 30 by 25 pixels.
        armyBackground.assign(imageSize(0, 0, 29, 24), 0);
    }
    // The images and the background are globals that outlive the fixture, so they are emptied here
    // for the tests that follow.
    void TearDown() override {
        for (auto& row : armyMarkerImage)
            for (auto& p : row) p = 0;
        for (auto& row : fortressMarkerImage)
            for (auto& p : row) p = 0;
        armyBackground.clear();
        ToolkitTest::TearDown();
    }
};

TEST_F(MarkerTest, ArmyMarkerShowsTheMapThroughItsGapsAndComesOffAgain) {
    drawBusyPicture();
    const std::vector<uint8_t> before = screenCopy();
    drawArmyMarker(100, 50);
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 30; ++column) {
            const int x = 100 + column, y = 50 + row;
            const int expected =
                armyMarkerImage[row][column] ? armyMarkerImage[row][column] : before[y * 640 + x];
            ASSERT_EQ(getPixel(x, y), expected) << x << "," << y;
        }
    // Columns 99 and 130 are the neighbours of the marker's 30 columns, 100 to 129.
    EXPECT_EQ(getPixel(99, 51), before[51 * 640 + 99]);
    EXPECT_EQ(getPixel(130, 51), before[51 * 640 + 130]);
    putImage(100, 50, armyBackground.data(), CopyPut);
    EXPECT_EQ(screenCopy(), before);
}

TEST_F(MarkerTest, SecondArmyMarkerSavesTheFirst) {
    drawBusyPicture();
    const std::vector<uint8_t> map = screenCopy();
    drawArmyMarker(200, 200);
    const std::vector<uint8_t> withMarker = screenCopy();
    // On the same spot the second marker saves a background that already contains the first, so
    // putting it back undoes one marker and does not bring back the bare map.
    drawArmyMarker(200, 200);
    putImage(200, 200, armyBackground.data(), CopyPut);
    EXPECT_EQ(screenCopy(), withMarker);
    EXPECT_NE(screenCopy(), map);
}

TEST_F(MarkerTest, FortressMarkerLeavesTheArmyBackgroundAlone) {
    drawBusyPicture();
    const std::vector<uint8_t> map = screenCopy();
    drawArmyMarker(300, 100);
    const PictureBuffer saved = armyBackground;
    drawFortressMarker(300, 100);
    EXPECT_EQ(armyBackground, saved);
    // Both images have a gap at their first pixel, so the map shows through there. Column 20 is in
    // the right half of the fortress, hence colour 4.
    EXPECT_EQ(getPixel(300, 100), armyMarkerImage[0][0] ? armyMarkerImage[0][0] : map[100 * 640 + 300]);
    EXPECT_EQ(getPixel(320, 110), 4);
}
