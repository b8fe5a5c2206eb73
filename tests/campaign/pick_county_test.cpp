// SPDX-License-Identifier: GPL-3.0-or-later
// Choosing a county on the map.
#include "campaign/pick_county.h"

#include "campaign_fixture.h"

namespace {

using PickCounty = CampaignScreen;

// Screen point of the middle of a county's hit box.
std::string clickOn(int county) {
    // Hit boxes are in map coordinates, and the map lies 20 pixels in from the screen's left and
    // top edges, hence the 20 added to the middle of the box.
    const Box& b = countyHitBox[county];
    return "click " + std::to_string((b.left + b.right) / 2 + 20) + " " +
           std::to_string((b.top + b.bottom) / 2 + 20) + "\n";
}

// One run of the choice: where the army is, whether it is aboard ship, the input, and the county
// expected back, with 0 for a cancel.
struct Pick {
    uint8_t armyCounty;
    uint8_t aboard;
    std::string script;
    uint8_t result;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe a failing case;
// without it the parameter would be printed as raw bytes. It must stay in the same namespace as
// Pick.
void PrintTo(const Pick& p, std::ostream* os) {
    *os << "army in " << int(p.armyCounty) << (p.aboard ? " aboard" : "") << ", script {" << p.script << "}";
}

class PickCountyCases : public PickCounty, public ::testing::WithParamInterface<Pick> {};

TEST_P(PickCountyCases, Result) {
    const Pick& p = GetParam();
    start(p.script);
    state.armyCounty = p.armyCounty;
    state.armyOnShips = p.aboard;
    // No case expects 99, so a result that was not written fails the comparison.
    uint8_t result = 99;
    ASSERT_TRUE(runToEnd([&] { pickCounty(state, result); })) << "still choosing when the script ran out";
    EXPECT_EQ(result, p.result);
}

// Enter at once gives back the county the choice starts on. That is the army's own for 1 to 14,
// aboard or not, and 14 when the army is on one of the shores 15 to 17.
INSTANTIATE_TEST_SUITE_P(StartingCounty, PickCountyCases,
                         ::testing::Values(Pick{13, 0, "key Enter\n", 13}, Pick{2, 1, "key Enter\n", 2},
                                           Pick{5, 0, "key Enter\n", 5}, Pick{15, 0, "key Enter\n", 14},
                                           Pick{16, 1, "key Enter\n", 14}, Pick{17, 0, "key Enter\n", 14}));

// The first five cases press towards a side with no neighbour and must stay put. The code of 'K'
// is 75, the same as the left arrow's scan code, so it moves from 13 to 2 as Left does; 'a'
// matches no arrow and is ignored.
INSTANTIATE_TEST_SUITE_P(
    Arrows, PickCountyCases,
    ::testing::Values(Pick{1, 0, "key Left\nkey Enter\n", 1}, Pick{3, 0, "key Up\nkey Enter\n", 3},
                      Pick{6, 0, "key Right\nkey Enter\n", 6}, Pick{14, 0, "key Down\nkey Enter\n", 14},
                      Pick{14, 0, "key Right\nkey Enter\n", 14}, Pick{1, 0, "key Right\nkey Enter\n", 2},
                      Pick{13, 0, "key Right\nkey Up\nkey Enter\n", 11},
                      Pick{13, 0, "key Up\nkey Up\nkey Right\nkey Down\nkey Enter\n", 8},
                      // capital letters are the arrows' codes
                      Pick{13, 0, "key K\nkey Enter\n", 2}, Pick{2, 0, "key a\nkey Enter\n", 2}));

// A click on another county moves the highlight there, and a click on the highlighted one confirms
// it. So the same point ends the choice at once from 13, but from 2 takes two clicks. Where boxes
// overlap, as at (320, 210), the later county wins.
INSTANTIATE_TEST_SUITE_P(
    Mouse, PickCountyCases,
    ::testing::Values(Pick{13, 0, "click 320 210\n", 13},                // Sakala's box is the later one
                      Pick{8, 0, "click 320 210\nkey Enter\n", 13},      // moves, then Enter
                      Pick{2, 0, "click 320 210\nclick 320 210\n", 13},  // moves, then confirms
                      Pick{13, 0, clickOn(6) + clickOn(6), 6},
                      Pick{13, 0, "click 5 5\nkey Enter\n", 13},  // outside every box
                      Pick{13, 0, "key Esc\n", 0}, Pick{2, 1, "key Esc\n", 0},
                      Pick{13, 0, "key Right\nkey Esc\n", 0},
                      Pick{13, 0, "press right\nrelease right\n", 0}));

TEST_F(PickCounty, HighlightsTheCountyAndNamesIt) {
    start("key Right\nkey Enter\n");
    paintMap();
    uint8_t result = 0;
    ASSERT_TRUE(runToEnd([&] { pickCounty(state, result); }));
    EXPECT_TRUE(drawnAs("Vali maa", {.x = 45, .y = 35, .colour = 15, .size = 4}));
    // Both names are looked for in the text log, which still has them after the status line has
    // been wiped; the pixel count below shows the wiping.
    ASSERT_NE(findText("Sakala"), nullptr);
    ASSERT_NE(findText("Ugandi"), nullptr);
    EXPECT_EQ(findText("Ugandi")->y, 410);
    EXPECT_EQ(countColour(45, 419, 507, 451, 14), 0);  // the status line is left empty
}

TEST_F(PickCounty, HatchesTheCountyWhileItIsConsidered) {
    // Stop while the choice is open: the script runs out in the second wait.
    start("key Right\n");
    paintMap();
    uint8_t result = 0;
    EXPECT_FALSE(runToEnd([&] { pickCounty(state, result); }));
    // The 9x9 square around the seed covers a full 8x8 pattern cell, so finding no colour 10 means
    // that the free county's pattern was replaced and not just drawn over in part.
    const Point& seed = countyFillPoint[14];
    EXPECT_GT(countColour(seed.x + 16, seed.y + 16, seed.x + 24, seed.y + 24, 15), 0);
    EXPECT_EQ(countColour(seed.x + 16, seed.y + 16, seed.x + 24, seed.y + 24, 10), 0);
    // The choice began on Sakala, so its highlight must have been taken off when Right moved on.
    const Point& sakala = countyFillPoint[13];
    EXPECT_EQ(countColour(sakala.x + 16, sakala.y + 16, sakala.x + 24, sakala.y + 24, 15), 0);
    EXPECT_GT(countColour(50, 50, 160, 60, 3), 0);  // the prompt box
}

// A cancel gives the screen back exactly as it was: the prompt box, the
// highlight and the status line gone, the army marker where it stood.
TEST_F(PickCounty, CancelLeavesTheScreenAsItWas) {
    // The starts differ so that the highlight passes over different neighbours. Two counties are
    // given to the Order, so that its pattern has to be put back as well as the free one.
    for (uint8_t army : {uint8_t{13}, uint8_t{8}, uint8_t{9}, uint8_t{12}, uint8_t{2}}) {
        start("key Right\nkey Left\nkey Esc\n");
        state.armyCounty = army;
        state.counties[14].owner = ownerOrder;
        state.counties[9].owner = ownerOrder;
        paintMap();
        const auto before = screen();
        uint8_t result = 7;
        ASSERT_TRUE(runToEnd([&] { pickCounty(state, result); }));
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(screen() == before) << "army in " << int(army);
        const Point& at = armyMarkerPos[army];
        // The marker is a solid block 30 wide and 25 high, and 30 * 25 = 750 pixels means that no
        // part of it is missing or covered.
        EXPECT_EQ(countColour(at.x + 20, at.y + 20, at.x + 49, at.y + 44, markerColour), 750) << int(army);
    }
}

TEST_F(PickCounty, ArmyAboardHasNoMarkerToTakeOff) {
    start("key Down\nkey Enter\n");
    state.armyCounty = 2;
    state.armyOnShips = 1;
    paintMap();
    // With no marker on the map at the start, drawing one at the end would show up as a difference
    // from this picture.
    const auto before = screen();
    uint8_t result = 0;
    ASSERT_TRUE(runToEnd([&] { pickCounty(state, result); }));
    EXPECT_EQ(result, 13);
    EXPECT_TRUE(screen() == before);
    EXPECT_EQ(countColour(0, 0, 639, 479, markerColour), 0);
}

TEST_F(PickCounty, ChoosingIntoTheArmysOwnPlaceMovesTheMarker) {
    start("key Down\nkey Enter\n");
    state.armyCounty = 2;
    paintMap();
    // The result is written into the very field that says where the army stands. The old marker
    // must therefore be taken off before the answer overwrites the field, and the new one drawn
    // after.
    ASSERT_TRUE(runToEnd([&] { pickCounty(state, state.armyCounty); }));
    EXPECT_EQ(state.armyCounty, 13);
    const Point& now = armyMarkerPos[13];
    EXPECT_EQ(countColour(now.x + 20, now.y + 20, now.x + 49, now.y + 44, markerColour), 750);
    // Over the whole screen there is exactly one marker's worth of pixels.
    EXPECT_EQ(countColour(0, 0, 639, 479, markerColour), 750);  // none left in Läänemaa
}

TEST_F(PickCounty, CancelIntoTheArmysOwnPlaceLeavesNoMarker) {
    start("key Esc\n");
    state.armyCounty = 2;
    paintMap();
    ASSERT_TRUE(runToEnd([&] { pickCounty(state, state.armyCounty); }));
    // A cancel writes 0 here as into any other result, and 0 is no county, so there is no place to
    // draw the marker at.
    EXPECT_EQ(state.armyCounty, 0);
    EXPECT_EQ(countColour(0, 0, 639, 479, markerColour), 0);
}

TEST_F(PickCounty, AnyCountyCanBeChosenWhoeverHoldsIt) {
    start("key Up\nkey Enter\n");
    state.counties[7].owner = ownerOrder;
    paintMap();
    // A confirmed choice has to restore the map just as a cancel does, so the picture is compared
    // here too.
    const auto before = screen();
    uint8_t result = 0;
    ASSERT_TRUE(runToEnd([&] { pickCounty(state, result); }));
    EXPECT_EQ(result, 7);
    EXPECT_TRUE(screen() == before);  // Alempois back in the Order's pattern
}

}  // namespace
