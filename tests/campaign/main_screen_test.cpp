// SPDX-License-Identifier: GPL-3.0-or-later
// The campaign screen on the generated map: what mainScreen builds, that
// paintCounty recolours exactly its own region, and the panel figures.
#include "campaign/main_screen.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "assets/picture_files.h"
#include "pc/trace.h"
#include "program/shots.h"
#include "support/harness.h"
#include "support/outline_fill.h"
#include "ui/draw.h"
#include "ui/status.h"

namespace {

using Pixels = std::vector<uint8_t>;

// The vector is a copy of the framebuffer, row after row, so a picture taken before a paint call
// stays as it was and can be compared with one taken after it.
Pixels screen() {
    return Pixels(framebuffer(), framebuffer() + screenWidth * screenHeight);
}

// Rows lie end to end, so (17, 50) is entry 50 * screenWidth + 17. Nothing checks the range: x and
// y must be on the screen.
int at(const Pixels& p, int x, int y) {
    return p[y * screenWidth + x];
}

// The pattern repeats every 8 pixels from the screen's origin, not from the edge of the filled
// area, and the top bit is the leftmost pixel. For x = 10 the column is 2, so the byte is shifted
// right by 5. Coordinates must not be negative.
bool patternBit(const uint8_t pattern[8], int x, int y) {
    return (pattern[y % 8] >> (7 - x % 8)) & 1;
}

// The seeds of a region, in screen coordinates.
std::vector<Point> regionSeeds(int region) {
    // County points are stored relative to the map, which sits 20 pixels in from the left and top
    // of the screen, so 20 is added to both coordinates. The sum is an int, and braces refuse to
    // narrow it without the cast.
    if (region >= 1 && region <= countyCount) {
        const Point p = countyFillPoint[region];
        std::vector<Point> seeds = {{static_cast<int16_t>(p.x + 20), static_cast<int16_t>(p.y + 20)}};
        // A county may have further areas cut off from the main one. Each adds a seed, since a
        // fill from the first point would not reach it.
        for (const CountyIsland& island : countyIslands) {
            if (island.county == region)
                seeds.push_back(
                    {static_cast<int16_t>(island.at.x + 20), static_cast<int16_t>(island.at.y + 20)});
        }
        return seeds;
    }
    // These points and the ones below are already screen coordinates, so no 20 is added.
    if (region == 15) return {{30, 370}};
    if (region == 16) return {{230, 370}};
    // Every number not handled above ends here, not just 17, so callers must pass a valid region.
    return {{510, 250}, {510, 40}};
}

class MainScreenTest : public HeadlessTest {
protected:
    CampaignState state{};
    std::string error;

    void SetUp() override {
        // The override replaces the base set-up, so it has to be called, and before anything else
        // here. A failed ASSERT in SetUp makes GoogleTest skip the test body.
        HeadlessTest::SetUp();
        PictureBuffer unused;
        ASSERT_TRUE(loadSprite(550, 400, "linnus.spr", unused, spriteFortress, error)) << error;
        newGame(state);
    }

    // Whether (x, y) is one of the fortress marker's own pixels for `region`.
    bool onFortressMarker(int region, int x, int y) const {
        // The range check comes first because the regions above countyCount have no entry to look
        // up in the county tables.
        if (region < 1 || region > countyCount || state.counties[region].hasFortress != 1) return false;
        const int column = x - (fortressMarkerPos[region].x + 20);
        const int row = y - (fortressMarkerPos[region].y + 20);
        // The marker is 30 wide and 25 high. Its zero pixels don't count as marker, so the
        // county's fill is expected to show through them. The bounds are tested before the image
        // is indexed.
        return column >= 0 && column < 30 && row >= 0 && row < 25 && fortressMarkerImage[row][column] != 0;
    }
};

}  // namespace

TEST_F(MainScreenTest, BuildsTheScreenInstallsTheMapPaletteAndGreets) {
    ASSERT_TRUE(mainScreen(error)) << error;

    for (int i = 1; i <= 15; ++i) EXPECT_EQ(getPaletteEntry(i), mapPalette[i]) << "palette entry " << i;
    EXPECT_EQ(getBkColor(), 9);
    EXPECT_EQ(getLineThickness(), NormWidth);

    EXPECT_TRUE(drawnAs("Tere tulemast !", {.x = 45, .y = 410, .colour = 14}));
    const struct {
        const char* text;
        int x, y, horiz;
    } labels[] = {{"Vaba maa", 555, 380, LeftText},
                  {"Liivi ordu", 555, 410, LeftText},
                  {"Venemaa", 555, 440, LeftText},
                  {"Raha:", 583, 20, CenterText},
                  {"Malev:", 583, 60, CenterText}};
    for (const auto& l : labels) {
        EXPECT_TRUE(drawnAs(l.text, {.x = l.x, .y = l.y, .colour = 1, .size = 1, .horiz = l.horiz}));
    }

    const Pixels p = screen();
    EXPECT_EQ(at(p, 0, 0), 7);
    EXPECT_EQ(at(p, 639, 0), 7);
    EXPECT_EQ(at(p, 17, 50), 4);
    EXPECT_EQ(at(p, 17, 430), 4);

    // Every area the screen fills holds nothing but its fill.
    const struct {
        const char* what;
        Point seed;
        // The style picks the check made in the loop below; the pattern pointer is read for style
        // 1 alone and may be null for the others.
        int style;  // 0 solid, 1 a pattern of this file, 2 interleave
        int colour;
        const uint8_t* pattern;
    } areas[] = {
        {"water 1", {120, 377}, 1, 1, waterPattern},       {"water 2", {510, 300}, 1, 1, waterPattern},
        {"water 3", {345, 250}, 1, 1, waterPattern},       {"water 4", {460, 140}, 1, 1, waterPattern},
        {"free swatch", {540, 385}, 0, 10, nullptr},       {"Order swatch", {540, 415}, 1, 14, orderPattern},
        {"Order land 15", {30, 370}, 1, 14, orderPattern}, {"Order land 16", {230, 370}, 1, 14, orderPattern},
        {"Russia swatch", {540, 445}, 2, 12, nullptr},     {"Russia", {510, 250}, 2, 12, nullptr},
        {"Russia, north", {510, 40}, 2, 12, nullptr},
    };
    for (const auto& a : areas) {
        const std::vector<bool> area = fillArea(p, {a.seed});
        int wrong = 0, coloured = 0, size = 0;
        // The index runs over the whole screen and is split back into x and y because the pattern
        // check depends on the screen position.
        for (int i = 0; i < screenWidth * screenHeight; ++i) {
            if (!area[i]) continue;
            ++size;
            const int x = i % screenWidth, y = i / screenWidth;
            const int c = p[i];
            coloured += c == a.colour;
            if (a.style == 0) wrong += c != a.colour;
            // Style 1 is checked pixel by pixel: a set bit must show the colour, a clear bit
            // black.
            if (a.style == 1) wrong += c != (patternBit(a.pattern, x, y) ? a.colour : 0);
            // Interleave is checked for foreign colours alone, not for where the dots fall. An
            // all-black area would pass here, which is why at least one coloured pixel is also
            // required.
            if (a.style == 2) wrong += c != 0 && c != a.colour;
        }
        // A seed caught in a tiny enclosed spot, or on a line, would give almost no pixels and so
        // no errors; the size check rules that out.
        EXPECT_GT(size, 100) << a.what;
        EXPECT_GT(coloured, 0) << a.what;
        EXPECT_EQ(wrong, 0) << a.what;
    }
}

// Every region in every style: only pixels of the region's fill area change,
// they all take the style, and a fortress stays on top.
TEST_F(MainScreenTest, PaintCountyRecoloursExactlyItsRegion) {
    ASSERT_TRUE(mainScreen(error)) << error;
    // Every county with a site gets its fortress, so repainting has to put the marker back on top
    // of the new fill.
    for (int c = 1; c <= countyCount; ++c) state.counties[c].hasFortress = fortressSite[c];
    for (int region = 1; region <= regionCount; ++region) {
        // Highlight comes twice: first over what the screen already holds, then over the order
        // pattern. Each style is thus painted over a different one.
        for (int style : {paintHighlight, paintFree, paintOrder, paintHighlight}) {
            // Taken anew for each style, so that any difference found below comes from a single
            // paintCounty call.
            const Pixels before = screen();
            const std::vector<Point> seeds = regionSeeds(region);
            std::vector<bool> area(before.size(), false);
            // The region's area is the union of the fills from all its seeds, as its parts need
            // not touch.
            for (Point s : seeds) {
                const std::vector<bool> part = fillArea(before, {s});
                for (size_t i = 0; i < area.size(); ++i) area[i] = area[i] || part[i];
            }
            // A fill that reached another region's seed would prove nothing here.
            for (int other = 1; other <= regionCount; ++other) {
                if (other == region) continue;
                for (Point o : regionSeeds(other))
                    ASSERT_FALSE(area[o.y * screenWidth + o.x]) << region << " reaches the seed of " << other;
            }
            paintCounty(state, region, style);
            const Pixels after = screen();

            const bool russia = region == 17;
            int outside = 0, wrong = 0, coloured = 0, markerMissing = 0;
            for (int i = 0; i < screenWidth * screenHeight; ++i) {
                const int x = i % screenWidth, y = i / screenWidth;
                // Marker pixels are sorted out first: they must match the image whatever the
                // style, and the fill checks would count them as wrong.
                if (onFortressMarker(region, x, y)) {
                    const int row = y - (fortressMarkerPos[region].y + 20);
                    const int column = x - (fortressMarkerPos[region].x + 20);
                    markerMissing += after[i] != fortressMarkerImage[row][column];
                    continue;
                }
                if (!area[i]) {
                    outside += after[i] != before[i];
                    continue;
                }
                const int c = after[i];
                if (style == paintHighlight) {
                    wrong += c != 0 && c != 15;
                    coloured += c == 15;
                } else if (russia) {
                    wrong += c != 0 && c != 12;
                    coloured += c == 12;
                } else if (style == paintFree) {
                    wrong += c != 10;
                    coloured += c == 10;
                } else {
                    // Both values are exact here: a pixel on a clear pattern bit must be 0, so
                    // leftovers of the previous style are caught too.
                    wrong += c != (patternBit(orderPattern, x, y) ? 14 : 0);
                    coloured += c == 14;
                }
            }
            const std::string what = "region " + std::to_string(region) + " style " + std::to_string(style);
            EXPECT_EQ(outside, 0) << what;
            EXPECT_EQ(wrong, 0) << what;
            EXPECT_GT(coloured, 0) << what;
            EXPECT_EQ(markerMissing, 0) << what;
        }
    }
}

TEST_F(MainScreenTest, SaaremaaIsPaintedInBothItsAreas) {
    ASSERT_TRUE(mainScreen(error)) << error;
    for (int style : {paintFree, paintHighlight}) {
        // The opposite style goes first, so the expected colour can't be left over from an earlier
        // painting.
        paintCounty(state, 1, style == paintFree ? paintHighlight : paintFree);
        paintCounty(state, 1, style);
        const int expected = style == paintFree ? 10 : 15;
        // Each seed is checked on its own; counting over both areas together would let one painted
        // area hide an unpainted one.
        for (Point s : regionSeeds(1)) {
            const std::vector<bool> area = fillArea(screen(), {s});
            int hits = 0;
            for (int i = 0; i < screenWidth * screenHeight; ++i)
                hits += area[i] && framebuffer()[i] == expected;
            EXPECT_GT(hits, 0) << "seed " << s.x << "," << s.y << " style " << style;
        }
    }
}

TEST_F(MainScreenTest, RussiaNeverTakesTheOrdersPatternInEitherArea) {
    ASSERT_TRUE(mainScreen(error)) << error;
    const Pixels start = screen();
    for (Point seed : regionSeeds(17)) {
        const std::vector<bool> area = fillArea(start, {seed});
        // The list mixes enumerators with a plain 7, so all are made int to give it one type. 7
        // stands for an unknown style and must still give the interleave. Highlight comes before
        // free, so the hatch has to be painted away again.
        for (int style : {int{paintOrder}, int{paintHighlight}, int{paintFree}, 7}) {
            paintCounty(state, 17, style);
            const Pixels p = screen();
            int yellow = 0, hatch = 0, interleave = 0;
            for (int i = 0; i < screenWidth * screenHeight; ++i) {
                if (!area[i]) continue;
                yellow += p[i] == 14;
                hatch += p[i] == 15;
                interleave += p[i] == 12;
            }
            EXPECT_EQ(yellow, 0) << seed.y << " " << style;
            if (style == paintHighlight) {
                EXPECT_GT(hatch, 0) << seed.y;
            } else {
                EXPECT_GT(interleave, 0) << seed.y << " " << style;
                EXPECT_EQ(hatch, 0) << seed.y << " " << style;
            }
        }
    }
}

TEST_F(MainScreenTest, UnknownStyleKeepsTheFillSettingAndUnknownRegionsChangeNothing) {
    ASSERT_TRUE(mainScreen(error)) << error;
    // This leaves solid colour 10 as the current fill setting. Style 3 sets none of its own, so
    // region 6 must come out in 10. As the fill is solid, one pixel is enough to tell.
    paintCounty(state, 5, paintFree);
    paintCounty(state, 6, 3);
    const Point s = regionSeeds(6)[0];
    EXPECT_EQ(getPixel(s.x, s.y), 10);

    paintCounty(state, 6, paintOrder);
    const Pixels before = screen();
    // 0 and 18 lie just outside the valid 1 to 17; -1 and 255 lie further off. Region 6 was left
    // in the order pattern, so a stray highlight would show up in the comparison.
    for (int region : {0, 18, -1, 255}) {
        paintCounty(state, region, paintHighlight);
        EXPECT_EQ(screen(), before) << region;
    }
}

TEST_F(MainScreenTest, ShorterFiguresLeaveNoDigitsOfLongerOnes) {
    const struct {
        const char* what;
        void (*show)(const CampaignState&);
        int y;
    } figures[] = {{"money", showMoney, 40}, {"army", showArmy, 80}};
    for (const auto& f : figures) {
        // Rebuilding the screen removes earlier figures, so this picture shows a 7 with nothing
        // drawn under it.
        ASSERT_TRUE(mainScreen(error)) << error;
        state.money = 7;
        state.armySoldiers = 7;
        f.show(state);
        const Pixels direct = screen();

        ASSERT_TRUE(mainScreen(error)) << error;
        // Both values have five digits, wider than the 7 that follows. The screen is not rebuilt
        // in between, so the show function itself must erase the old digits.
        state.money = 32000;
        state.armySoldiers = 65535;
        f.show(state);
        const Pixels wide = screen();
        state.money = 7;
        state.armySoldiers = 7;
        f.show(state);
        // Without this check the next one would also pass if the wide figure had never been drawn.
        EXPECT_NE(wide, direct) << f.what;
        EXPECT_EQ(screen(), direct) << f.what;

        const TextEvent& last = textLog().back();
        EXPECT_EQ(last.text, "7") << f.what;
        EXPECT_EQ(last.x, 583) << f.what;
        EXPECT_EQ(last.y, f.y) << f.what;
        EXPECT_EQ(last.colour, 1) << f.what;
        EXPECT_EQ(last.horiz, CenterText) << f.what;
    }
    // Three different numbers make a mix-up visible: catapults would give 34, siege towers 56 and
    // the sum 102.
    state.armySoldiers = 12;
    state.armyCatapults = 34;
    state.armySiegeTowers = 56;
    showArmy(state);
    EXPECT_EQ(textLog().back().text, "12");
}

// Pictures for a person to judge: the screen at the start of a campaign and
// with some of the map lost. Run with --gtest_also_run_disabled_tests; the
// files go to $MAP_SHOTS_DIR.
TEST_F(MainScreenTest, DISABLED_Screenshots) {
    const char* dir = std::getenv("MAP_SHOTS_DIR");
    const std::string folder = dir ? dir : scratchDir("map-shots");
    ASSERT_TRUE(mainScreen(error)) << error;
    // The owner is passed as the paint style, so owner values have to agree with the style values.
    for (int c = 1; c <= countyCount; ++c) paintCounty(state, c, state.counties[c].owner);
    showMoney(state);
    showArmy(state);
    ASSERT_TRUE(writeScreenshot(folder + "/main-free.png"));

    for (int c : {1, 2, 3, 6, 14}) {
        // Changing the owner draws nothing by itself; the call that follows brings the map into
        // line with the state.
        state.counties[c].owner = ownerOrder;
        paintCounty(state, c, ownerOrder);
    }
    paintCounty(state, 13, paintHighlight);
    ASSERT_TRUE(writeScreenshot(folder + "/main-order.png"));
}
