// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/status.h"

#include "pc/trace.h"
#include "toolkit_fixture.h"

using StatusTest = ToolkitTest;

namespace {

// The status band, (45, 419)..(507, 451), and whether all of it is `colour`.
bool bandIs(int colour) {
    // Both ends are included, 463 by 33 pixels, so a single leftover dot of text makes the answer
    // false.
    for (int y = 419; y <= 451; ++y)
        for (int x = 45; x <= 507; ++x)
            if (getPixel(x, y) != colour) return false;
    return true;
}

}  // namespace

TEST_F(StatusTest, StatusLineIsYellowSizeFourLeftAligned) {
    // Colour 7 differs from the cleared band's 0, which lets the pixels just outside show whether
    // the clearing went too far.
    fillScreen(7);
    showStatus(cp437("Sa saad minna ainult naabermaale"));
    EXPECT_TRUE(drawnAs("Sa saad minna ainult naabermaale",
                        {.x = 45, .y = 410, .colour = 14, .size = 4, .horiz = LeftText}));

    showStatus("");
    EXPECT_TRUE(bandIs(0));
    // One pixel beyond each side of the band: left, right, above and below.
    EXPECT_EQ(getPixel(44, 430), 7);
    EXPECT_EQ(getPixel(508, 430), 7);
    EXPECT_EQ(getPixel(100, 418), 7);
    EXPECT_EQ(getPixel(100, 452), 7);
}

TEST_F(StatusTest, MessageLastsTwoAndAHalfSecondsBetweenTwoTones) {
    for (uint8_t sound : {uint8_t{1}, uint8_t{0}}) {
        soundOn = sound;
        // Empties the logs, so that the counts and the last text belong to this round alone.
        clearTrace();
        const uint64_t start = virtualMs();
        showMessage(cp437("Ketast pole sees !"));
        const uint64_t took = virtualMs() - start;
        if (sound) {
            // The two tones add their own length: 25 + 2500 + 5 = 2530 ms. With the sound off just
            // the 2500 remain.
            EXPECT_GE(took, 2530u);
            ASSERT_EQ(toneLog().size(), 2u);
            EXPECT_EQ(toneLog()[0].hertz, 1000u);
            EXPECT_EQ(toneLog()[0].milliseconds, 25u);
            EXPECT_EQ(toneLog()[1].hertz, 500u);
            EXPECT_EQ(toneLog()[1].milliseconds, 5u);
        } else {
            EXPECT_GE(took, 2500u);
            EXPECT_TRUE(toneLog().empty());
        }
        EXPECT_LT(took, 2600u);
        EXPECT_NE(findText("Ketast pole sees !"), nullptr);
        // The message ends by drawing an empty text, which also clears the band.
        EXPECT_EQ(textLog().back().text, "");
        EXPECT_TRUE(bandIs(0));
    }
}

TEST_F(StatusTest, WindowIsCyanInsideAFrameAndGivesTheScreenBack) {
    drawBusyPicture();
    // Things that lie under windows in play: a highlighted item and a marker.
    drawMenuItem(2, 14, layoutSaveSlots, cp437("Mäng 2"));
    for (auto& row : armyMarkerImage)
        for (auto& p : row) p = 12;
    drawArmyMarker(250, 200);
    // The marker is already on the screen; the shared image goes back to zeros so that the 12s do
    // not outlive this step.
    for (auto& row : armyMarkerImage)
        for (auto& p : row) p = 0;
    // Taken after the item and the marker are drawn, so the comparison at the end covers them too.
    const std::vector<uint8_t> before = screenCopy();

    openWindow(170, 110, 470, 370);
    EXPECT_EQ(windowSaveSize, imageSize(170, 110, 470, 370));
    EXPECT_EQ(windowSave.size(), windowSaveSize);
    EXPECT_EQ(getPixel(195, 116), 3);  // the fill's seed
    EXPECT_EQ(getPixel(320, 240), 3);
    EXPECT_EQ(getPixel(263, 212), 3);  // where the marker was
    EXPECT_EQ(getPixel(170, 240), 5);  // outer outline on the edge
    EXPECT_EQ(getPixel(175, 240), 5);  // inner outline
    EXPECT_EQ(getPixel(320, 370), 5);
    // The picture stays visible between the outlines at x 170 and 175. The copy is stored row by
    // row, so (171, 240) is at 240 * 640 + 171 = 153771.
    for (int x = 171; x <= 174; ++x) EXPECT_EQ(getPixel(x, 240), before[240 * 640 + x]);  // the band
    EXPECT_EQ(getPixel(170, 110), before[110 * 640 + 170]);  // outside the rounded corner
    EXPECT_EQ(getPixel(169, 240), before[240 * 640 + 169]);
    EXPECT_EQ(getPixel(471, 240), before[240 * 640 + 471]);

    closeWindow(170, 110);
    // The whole screen is compared, so a restore that is shifted or a pixel short would show in
    // the busy picture.
    EXPECT_EQ(screenCopy(), before);
    EXPECT_TRUE(windowSave.empty());
}

TEST_F(StatusTest, WindowFillStopsAtMagentaAlreadyThere) {
    fillScreen(8);
    setColor(5);
    // Colour 5 is the window frame's own, and the fill stops at it wherever it lies.
    rectangle(250, 200, 300, 240);  // a closed box inside the window
    line(400, 150, 440, 150);       // a loose stroke
    openWindow(170, 110, 470, 370);
    EXPECT_EQ(getPixel(250, 220), 5);
    EXPECT_EQ(getPixel(420, 150), 5);
    EXPECT_EQ(getPixel(275, 220), 8);  // closed off from the seed
    // Just below the stroke: an open line does not enclose anything, so the fill flows round its
    // ends.
    EXPECT_EQ(getPixel(420, 151), 3);
    EXPECT_EQ(getPixel(320, 300), 3);
    closeWindow(170, 110);
}

TEST_F(StatusTest, ClosingElsewherePutsThePictureThere) {
    fillScreen(8);
    openWindow(100, 100, 200, 200);
    // The saved block is 101 pixels wide and goes to the corner given here, covering x 300 to 400;
    // the window at 100 to 200 is not touched.
    closeWindow(300, 100);
    EXPECT_EQ(getPixel(150, 150), 3);  // the window stays where it was
    EXPECT_EQ(getPixel(350, 150), 8);
    EXPECT_EQ(getPixel(300, 150), 8);
}

TEST_F(StatusTest, ClosingWithNothingOpenChangesNothing) {
    drawBusyPicture();
    const std::vector<uint8_t> before = screenCopy();
    // With nothing saved there is no picture to put back, so even the corner at (0, 0) must keep
    // its pixels.
    closeWindow(0, 0);
    EXPECT_EQ(screenCopy(), before);
}
