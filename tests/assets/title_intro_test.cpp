// SPDX-License-Identifier: GPL-3.0-or-later
// The title and the intro on the headless machine: what they show when they
// are revealed, how long they stay, and the pictures the intro leaves loaded.
#include "assets/title_intro.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/trace.h"
#include "support/harness.h"
#include "ui/draw.h"
#include "ui/pointer.h"

namespace {

// The screen and palette at the moment the script's `state` command runs,
// which is the first time the screen waits for input: just after the reveal.
struct Snapshot {
    // Stays false when the script never reached its `state` command. Tests assert on it first,
    // because `pixels` is empty until then and `pixel()` does not check its index.
    bool taken = false;
    std::vector<uint8_t> pixels;
    int palette[16] = {};
    int pixel(int x, int y) const { return pixels[y * screenWidth + x]; }
};
Snapshot snapshot;

// The copy is needed because the screen function blacks the framebuffer before it returns, so a
// test could no longer see what was revealed. The result is an empty JSON object, since the tests
// read `snapshot` instead.
std::string takeSnapshot() {
    snapshot.taken = true;
    snapshot.pixels.assign(framebuffer(), framebuffer() + screenWidth * screenHeight);
    for (int i = 0; i < 16; ++i) snapshot.palette[i] = getPaletteEntry(i);
    return "{}";
}

// Looks at colour indices and not at the palette: a picture hidden by a black palette still counts
// as not black.
bool screenIsBlack() {
    const uint8_t* pixels = framebuffer();
    for (int i = 0; i < screenWidth * screenHeight; ++i)
        if (pixels[i] != 0) return false;
    return true;
}

// Distance of (x, y) from a frame's horizontal core segment, squared.
int distanceSquared(int x, int y, int left, int right, int coreY) {
    // Zero anywhere between `left` and `right`, so the points within a given distance form a band
    // with rounded ends. For the first title frame (140, 130) is 10 to the left of the segment on
    // its own row, which gives 100.
    const int dx = x < left ? left - x : (x > right ? x - right : 0);
    const int dy = y - coreY;
    return dx * dx + dy * dy;
}

// The radius reaches out from the segment on every side: 150 to 480 at y 130 with radius 75 covers
// x 75 to 555 and y 55 to 205.
struct TitleFrame {
    int left, right, y, radius;
};
constexpr TitleFrame titleFrames[3] = {{150, 480, 130, 75}, {125, 505, 298, 24}, {145, 485, 400, 35}};

class TitleIntroTest : public ::testing::Test {
protected:
    // `start()` does not clear the snapshot, so without this a test could pass on the picture of
    // the one before it.
    void SetUp() override { snapshot = Snapshot{}; }
    void TearDown() override {
        setStateReporter(nullptr);
        if (started_) stopHeadless();
    }

    // May be called repeatedly within one test: a run still going is stopped first, so each case
    // of a table gets a fresh machine. The mouse and the sound flag are set again here so that no
    // case inherits them.
    void start(const std::string& script) {
        if (started_) stopHeadless();
        startHeadless(script);
        started_ = true;
        setStateReporter(takeSnapshot);
        mouseReset();
        soundOn = 1;
    }

    // Virtual milliseconds that `screen` took.
    static uint64_t timed(const std::function<void()>& screen) {
        // Reads the machine's virtual clock, so a thirty-second stay is measured without depending
        // on how fast the test itself runs.
        const uint64_t begin = virtualMs();
        screen();
        return virtualMs() - begin;
    }

    bool started_ = false;
};

// The pictures are globals that outlive a test. Emptying them first means that whatever is found
// afterwards was loaded by the intro under test. The marker images are fixed arrays, so they are
// zeroed instead of emptied.
void forgetPictures() {
    anchorImage.clear();
    shipImage.clear();
    for (PictureBuffer& p : fightPictures) p.clear();
    armyBackground.clear();
    raidBackground.clear();
    std::memset(armyMarkerImage, 0, sizeof armyMarkerImage);
    std::memset(fortressMarkerImage, 0, sizeof fortressMarkerImage);
    std::memset(raidMarkerImage, 0, sizeof raidMarkerImage);
}

// The pixel (column, row) of a picture in the GetImage layout.
int pictureWidth(const PictureBuffer& p) {
    // The picture opens with its width and height, each less one, low byte first: 29, 0 means 30
    // columns. The first four bytes must exist, so callers check the size beforehand.
    return p[0] + 256 * p[1] + 1;
}
int pictureHeight(const PictureBuffer& p) {
    return p[2] + 256 * p[3] + 1;
}
int picturePixel(const PictureBuffer& p, int column, int row) {
    // Two pixels share a byte, the even column in the high half, and an odd width is rounded up to
    // a whole byte. At width 30 a row takes 15 bytes, so column 5 of row 2 is the low half of byte
    // 4 + 30 + 2 = 36.
    const int rowBytes = (pictureWidth(p) + 1) / 2;
    const uint8_t b = p[4 + row * rowBytes + column / 2];
    return column % 2 == 0 ? b >> 4 : b & 15;
}

// The intro where a table of screens runs it; every picture must read.
void intro() {
    std::string error;
    EXPECT_TRUE(introScreen(error)) << error;
}

}  // namespace

TEST_F(TitleIntroTest, TitleIsRevealedInThreeColoursWithEveryFrameFilled) {
    start("state title.json\nwait 40000\n");
    titleScreen();
    ASSERT_TRUE(snapshot.taken);

    for (int i = 1; i <= 15; ++i) {
        // The title uses just entries 1, 6 and 14; the others must be 0. Entry 0 is left out of
        // the loop.
        const int expected = i == 1 ? 1 : i == 6 ? 32 : i == 14 ? 62 : 0;
        EXPECT_EQ(snapshot.palette[i], expected) << "palette entry " << i;
    }
    // Inside each frame only the blue ground and the yellow letters; outside
    // all of them only the dark red. Nothing of the letters is left dark, and
    // no text runs over a frame.
    int darkInside = 0, wrongOutside = 0, otherColours = 0, yellowInTitle = 0;
    for (int y = 0; y < screenHeight; ++y) {
        for (int x = 0; x < screenWidth; ++x) {
            const int c = snapshot.pixel(x, y);
            // Index 0 passes here but fails both tests below, so it can remain only in the outline
            // band between them.
            if (c != 0 && c != 1 && c != 6 && c != 14) ++otherColours;
            bool nearAFrame = false;
            for (const TitleFrame& f : titleFrames) {
                const int d2 = distanceSquared(x, y, f.left, f.right, f.y);
                // The limits leave a band for the outline: with radius 75, pixels nearer than 73
                // are inside and those beyond 82 are outside. Between the two only the set of
                // colours is checked.
                if (d2 < (f.radius - 2) * (f.radius - 2)) {
                    if (c != 1 && c != 14) ++darkInside;
                    if (&f == &titleFrames[0] && c == 14) ++yellowInTitle;
                }
                if (d2 <= (f.radius + 7) * (f.radius + 7)) nearAFrame = true;
            }
            if (!nearAFrame && c != 6) ++wrongOutside;
        }
    }
    EXPECT_EQ(darkInside, 0);
    EXPECT_EQ(wrongOutside, 0);
    EXPECT_EQ(otherColours, 0);
    // Without this a frame filled with plain blue and no letters would pass the counts above.
    EXPECT_GT(yellowInTitle, 500);

    const struct {
        const char* text;
        int y, size;
    } texts[] = {{"Sirvetu", 50, 10}, {"Eesti muistne vabadusvõitlus", 276, 4}};
    for (const auto& t : texts) {
        EXPECT_TRUE(drawnAs(t.text, {.x = 320, .y = t.y, .colour = 14, .size = t.size, .horiz = CenterText}));
    }
    // Stops the test here if the log is shorter, as the next line takes its third entry.
    ASSERT_EQ(textLog().size(), 3u);
    const TextEvent& credit = textLog()[2];
    EXPECT_EQ(credit.y, 365);
    EXPECT_EQ(credit.size, 6);
    EXPECT_EQ(credit.colour, 14);

    // This is the live screen after `titleScreen()` has returned, not the snapshot.
    EXPECT_TRUE(screenIsBlack());
}

TEST_F(TitleIntroTest, WithoutInputTheTitleStaysFifteenAndTheIntroThirtySeconds) {
    const struct {
        const char* name;
        void (*screen)();
        uint64_t seconds;
    } cases[] = {{"title", titleScreen, 15}, {"intro", intro, 30}};
    for (const auto& c : cases) {
        start("wait 40000\n");
        const uint64_t took = timed(c.screen);
        // The stay may fall up to a second short but run over by only 20 ms: 14000 to 15020 for
        // the title, 29000 to 30020 for the intro.
        EXPECT_GE(took, 1000 * (c.seconds - 1)) << c.name;
        EXPECT_LE(took, 1000 * c.seconds + 20) << c.name;
        EXPECT_TRUE(screenIsBlack()) << c.name;
    }
}

TEST_F(TitleIntroTest, SpaceTypedWhileDrawingOrAButtonEndsTheWait) {
    const struct {
        const char* name;
        void (*screen)();
        const char* script;
        bool spaceBefore;
        // Upper limit in virtual milliseconds. Where the script waits before the input, it is that
        // wait plus 100, so Space after 2000 must end the title by 2100.
        uint64_t endsBy;
    } cases[] = {
        {"title, Space typed before", titleScreen, "wait 40000\n", true, 20},
        {"intro, Space typed before", intro, "wait 40000\n", true, 20},
        {"title, other keys then Space", titleScreen, "text ab\nwait 2000\nkey Space\nwait 40000\n", false,
         2100},
        {"title, left button", titleScreen, "wait 3000\npress left\nwait 40000\n", false, 3100},
        {"intro, right button", intro, "wait 1000\npress right\nwait 40000\n", false, 1100},
    };
    for (const auto& c : cases) {
        start(c.script);
        // Puts the key in the buffer before the screen begins, so the wait finds it there at once.
        if (c.spaceBefore) pushKeyCode(' ');
        const uint64_t took = timed(c.screen);
        EXPECT_LE(took, c.endsBy) << c.name;
        EXPECT_TRUE(screenIsBlack()) << c.name;
        // A key left in the buffer would be taken by whatever reads the keyboard next.
        EXPECT_EQ(keyBufferCount(), 0) << c.name;
    }
}

TEST_F(TitleIntroTest, IntroShowsTheStoryAboveTheSoldiersAndLoadsEveryPicture) {
    forgetPictures();
    start("state intro.json\nwait 40000\n");
    std::string error;
    ASSERT_TRUE(introScreen(error)) << error;
    ASSERT_TRUE(snapshot.taken);

    for (int i = 1; i <= 15; ++i) EXPECT_EQ(snapshot.palette[i], introPalette[i]) << "palette entry " << i;
    EXPECT_EQ(snapshot.pixel(0, 0), 4);
    EXPECT_EQ(snapshot.pixel(80, 42), 14);
    EXPECT_EQ(snapshot.pixel(37, 80), 10);
    EXPECT_EQ(snapshot.pixel(639, 479), 4);

    const struct {
        int x, y;
        const char* text;
    } story[] = {
        {100, 80, "On aasta 1205. Eesti kohal ripub"},
        {75, 120, "sõja oht. Saksa ordurüütlid on kor-"},
        {75, 160, "raldanud ristisõja Baltimaadele. Liiv-"},
        {75, 200, "lased ja latgalid  on juba  alistatud."},
        {75, 240, "Sakala  maavanemale  Sirvetule on"},
        {75, 280, "pandud  ülesandeks  kokku  koguda"},
        {75, 320, "Eesti kaitseks sõjavägi..."},
    };
    ASSERT_EQ(textLog().size(), 7u);
    for (int i = 0; i < 7; ++i) {
        const TextEvent& e = textLog()[i];
        // The literals here are converted because the log holds the text in code page 437, where
        // letters such as õ and ü have other bytes.
        EXPECT_EQ(e.text, cp437(story[i].text)) << i;
        EXPECT_EQ(e.x, story[i].x) << i;
        EXPECT_EQ(e.y, story[i].y) << i;
        EXPECT_EQ(e.colour, 6) << i;
        EXPECT_EQ(e.size, 4) << i;
        EXPECT_EQ(e.horiz, LeftText) << i;
    }

    // Sixteen men side by side, each as the men picture shows them, and
    // nothing of the fortress or the raiding party drawn over them or beside.
    int men = 0, strayPixels = 0;
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 30; ++column) {
            const int c = armyMarkerImage[row][column];
            // Colour 0 in the men picture is see-through, so only the other pixels are compared
            // with the screen.
            if (c != 0) {
                ++men;
                if (snapshot.pixel(80 + column, 400 + row) != c) ++strayPixels;
            }
            // The other fifteen cells must repeat the first in full, background included. They
            // start 30 pixels apart, the last at 80 + 450 = 530, so the strip from 560 must be
            // bare ground.
            for (int i = 1; i < 16; ++i)
                if (snapshot.pixel(80 + 30 * i + column, 400 + row) != snapshot.pixel(80 + column, 400 + row))
                    ++strayPixels;
            if (snapshot.pixel(560 + column, 400 + row) != 14) ++strayPixels;
        }
    }
    EXPECT_GT(men, 0);
    EXPECT_EQ(strayPixels, 0);

    // `imageSize` takes inclusive corners: 29 and 24 stand for 30 by 25 pixels.
    ASSERT_EQ(armyBackground.size(), imageSize(0, 0, 29, 24));
    ASSERT_EQ(raidBackground.size(), imageSize(0, 0, 19, 19));
    int capturedWrong = 0;
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 30; ++column)
            capturedWrong +=
                picturePixel(armyBackground, column, row) != snapshot.pixel(80 + column, 400 + row);
    // This 20 by 20 square lies within the fifteenth man's cell, x 500 to 529, so the captured
    // background contains part of him.
    for (int row = 0; row < 20; ++row)
        for (int column = 0; column < 20; ++column)
            capturedWrong +=
                picturePixel(raidBackground, column, row) != snapshot.pixel(510 + column, 405 + row);
    EXPECT_EQ(capturedWrong, 0);

    int fortress = 0, raid = 0;
    for (const auto& row : fortressMarkerImage)
        for (uint8_t c : row) fortress += c != 0;
    for (const auto& row : raidMarkerImage)
        for (uint8_t c : row) raid += c != 0;
    EXPECT_GT(fortress, 0);
    EXPECT_GT(raid, 0);

    const struct {
        const char* name;
        const PictureBuffer* picture;
    } pictures[] = {{"ankur", &anchorImage},       {"laev", &shipImage},
                    {"vehkl1", &fightPictures[1]}, {"vehkl2", &fightPictures[2]},
                    {"vehkl3", &fightPictures[3]}, {"vehkl4", &fightPictures[4]},
                    {"vehkl5", &fightPictures[5]}};
    for (const auto& p : pictures) {
        ASSERT_GE(p.picture->size(), 4u) << p.name;
        // The size is worked out from the picture's own header, so a picture cut short or with
        // bytes left over fails.
        EXPECT_EQ(p.picture->size(),
                  imageSize(0, 0, pictureWidth(*p.picture) - 1, pictureHeight(*p.picture) - 1))
            << p.name;
    }
    // The fight pictures are numbered from 1, and slot 0 must stay empty.
    EXPECT_TRUE(fightPictures[0].empty());
    EXPECT_TRUE(screenIsBlack());
}
