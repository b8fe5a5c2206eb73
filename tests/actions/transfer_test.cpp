// SPDX-License-Identifier: GPL-3.0-or-later
// Moving men and engines between the army and the county it stands in.
#include "actions/transfer.h"

#include <array>
#include <ostream>

#include "campaign/campaign_fixture.h"
#include "pc/keyboard.h"
#include "pc/trace.h"
#include "program/testing.h"

namespace {

// Soldiers, catapults, siege towers.
using Counts = std::array<uint16_t, 3>;

// One run of the transfer window: the counts on both sides before it, the input fed to it, and the
// counts expected once it has closed. Each `Counts` is indexed as the window's rows are, so index
// 1 is the second row, the catapults.
struct Move {
    const char* what;
    Counts county;
    Counts army;
    std::string script;  // must end with the window closed
    Counts countyAfter;
    Counts armyAfter;
};

// GoogleTest finds this by argument-dependent lookup and names a failing case by its sentence;
// without it the report would fall back on a dump of the struct's bytes.
void PrintTo(const Move& m, std::ostream* os) {
    *os << m.what;
}

// Where two screens first differ inside `area` and outside `skip`, or "".
std::string firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, Box area,
                            Box skip = {-1, -1, -1, -1}) {
    // Both corners of a `Box` are inclusive, and the scan goes row by row, so the point reported
    // is the topmost difference and the leftmost within that row. `area` must lie on the screen,
    // as `at` is used as an index unchecked.
    for (int y = area.top; y <= area.bottom; ++y)
        for (int x = area.left; x <= area.right; ++x) {
            // The default `skip` holds just the point (-1, -1), which no screen pixel has, so
            // leaving it out compares the whole area.
            const bool skipped = x >= skip.left && x <= skip.right && y >= skip.top && y <= skip.bottom;
            const size_t at = static_cast<size_t>(y * screenWidth + x);
            if (!skipped && a[at] != b[at]) return std::to_string(x) + "," + std::to_string(y);
        }
    return "";
}

// Reads and writes the counts of the army and of the county it stands in as two plain triples, so
// a test can state both sides of a transfer in one line.
class TransferTroops : public CampaignScreen {
protected:
    // The county is looked up through `state.armyCounty`, so a test that moves the army must set
    // that first; otherwise the numbers land in the county the army stood in before.
    void put(const Counts& county, const Counts& army) {
        County& c = state.counties[state.armyCounty];
        c.soldiers = county[0];
        c.catapults = county[1];
        c.siegeTowers = county[2];
        state.armySoldiers = army[0];
        state.armyCatapults = army[1];
        state.armySiegeTowers = army[2];
    }
    Counts countyCounts() const {
        const County& c = state.counties[state.armyCounty];
        return {c.soldiers, c.catapults, c.siegeTowers};
    }
    Counts armyCounts() const { return {state.armySoldiers, state.armyCatapults, state.armySiegeTowers}; }
};

class TransferMoves : public TransferTroops, public ::testing::WithParamInterface<Move> {};

// Up from the first row reaches "Jätkamine".
const std::string leave = "key Up\nkey Enter\n";

// Runs one script from opening to closing the window, then checks both sides. The counts are put
// in last, after the set-up and the painting of the map, so they are what the window starts from.
TEST_P(TransferMoves, OneUnitPerLeftOrRightAndTheSumsKept) {
    const Move& m = GetParam();
    start(m.script);
    paintMap();
    put(m.county, m.army);
    // `runToEnd` gives false when the script runs out with the window still open. The assertion
    // ends the test there, since the moves are written to the state on closing.
    ASSERT_TRUE(runToEnd([&] { transferTroops(state); })) << "the window did not close";
    EXPECT_EQ(countyCounts(), m.countyAfter);
    EXPECT_EQ(armyCounts(), m.armyAfter);
    // Checked apart from the expected counts, so a mistyped case that makes or loses men fails
    // too. The uint16_t values are added as int, so 65535 + 5 gives 65540 and does not wrap to 4.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(countyCounts()[k] + armyCounts()[k], m.county[k] + m.army[k]);
}

// The highlight starts on the soldiers, and each Left or Right moves one unit of the highlighted
// row. In the case with all three kinds, two Rights on catapults turn 3 and 1 into 1 and 3, three
// Lefts on towers turn 2 and 4 into 5 and 1, and one Right back on soldiers turns 20 and 1 into 19
// and 2. Three Downs then reach the closing row.
INSTANTIATE_TEST_SUITE_P(
    Keys, TransferMoves,
    ::testing::Values(
        Move{"right takes soldiers into the army",
             {10, 0, 0},
             {4, 0, 0},
             "key Right 3\n" + leave,
             {7, 0, 0},
             {7, 0, 0}},
        Move{"left leaves soldiers behind",
             {10, 0, 0},
             {4, 0, 0},
             "key Left 2\n" + leave,
             {12, 0, 0},
             {2, 0, 0}},
        Move{"every soldier can be left behind",
             {0, 0, 0},
             {3, 0, 0},
             "key Left 5\n" + leave,
             {3, 0, 0},
             {0, 0, 0}},
        Move{"an empty county gives nothing",
             {0, 2, 0},
             {5, 0, 0},
             "key Right 4\n" + leave,
             {0, 2, 0},
             {5, 0, 0}},
        Move{"each row moves its own kind",
             {20, 3, 2},
             {1, 1, 4},
             "key Down\nkey Right 2\nkey Down\nkey Left 3\nkey Up\nkey Up\nkey Right\nkey Down\nkey Down\n"
             "key Down\nkey Enter\n",
             {19, 1, 5},
             {2, 3, 1}},
        Move{"capital K and M are Left and Right",
             {5, 0, 0},
             {5, 0, 0},
             "key M\nkey M\nkey K\n" + leave,
             {4, 0, 0},
             {6, 0, 0}},
        Move{"Left and Right on Jätkamine move nothing",
             {5, 5, 5},
             {5, 5, 5},
             "key Up\nkey Left\nkey Right\nkey Left\nkey Enter\n",
             {5, 5, 5},
             {5, 5, 5}},
        // If Enter on a row closed the window, the Right after it would be lost.
        Move{
            "Enter on the rows does not close",
            {5, 5, 5},
            {0, 0, 0},
            "key Enter\nkey Right\nkey Down\nkey Enter\nkey Right\nkey Down\nkey Enter\nkey Right\nkey Down\n"
            "key Enter\n",
            {4, 4, 4},
            {1, 1, 1}},
        Move{"a full army takes no more",
             {5, 0, 0},
             {65535, 0, 0},
             "key Right 2\n" + leave,
             {5, 0, 0},
             {65535, 0, 0}},
        Move{"a full county takes no more",
             {65535, 0, 0},
             {3, 0, 0},
             "key Left 2\n" + leave,
             {65535, 0, 0},
             {3, 0, 0}}));

// x < 75 asks for Left, x > 210 for Right: once at the press and, held for a
// second, eleven times.
INSTANTIATE_TEST_SUITE_P(
    SideClicks, TransferMoves,
    ::testing::Values(
        Move{"a held press left of the list empties the army's row and stops at 0",
             {2, 0, 0},
             {5, 0, 0},
             "move 50 370\npress left\nwait 1000\nrelease left\n" + leave,
             {7, 0, 0},
             {0, 0, 0}},
        Move{"a held press right of the list on the second row takes every catapult",
             {0, 3, 1},
             {0, 2, 1},
             "move 250 390\npress left\nwait 1000\nrelease left\nkey Down\nkey Down\nkey Enter\n",
             {0, 0, 1},
             {0, 5, 1}},
        Move{"a short click moves one",
             {0, 0, 3},
             {0, 0, 0},
             "move 250 410\npress left\nrelease left\nkey Down\nkey Enter\n",
             {0, 0, 2},
             {0, 0, 1}},
        Move{"the sides of Jätkamine do nothing",
             {6, 6, 6},
             {6, 6, 6},
             "move 250 430\npress left\nwait 100\nrelease left\nmove 50 430\npress left\nwait 100\n"
             "release left\n" +
                 leave,
             {6, 6, 6},
             {6, 6, 6}}));

// Looks at the state in the middle of a transfer: the first script makes moves but does not close
// the window, and the refill does the checking before it hands over the keys that close it.
TEST_F(TransferTroops, NothingIsWrittenBeforeTheWindowCloses) {
    start("key Right 4\nkey Down\nkey Left 2\n");
    paintMap();
    put({10, 3, 0}, {1, 2, 0});
    const CampaignState before = state;
    bool looked = false;
    setScriptRefill([&]() -> std::string {
        // A second call means those keys did not close the window; the empty answer lets the run
        // end, and `closed` is then false.
        if (looked) return "";
        looked = true;
        EXPECT_EQ(countyCounts(), (Counts{10, 3, 0}));
        EXPECT_EQ(armyCounts(), (Counts{1, 2, 0}));
        EXPECT_EQ(state.money, before.money);
        // The window already shows the moves.
        EXPECT_EQ(textsAt(40, 360).back().text, "6");
        // Four Rights turn 10 and 1 soldiers into 6 and 5, and two Lefts turn 3 and 2 catapults
        // into 5 and 0. The last text at each spot is the one that counts, because every move
        // draws the number anew.
        EXPECT_EQ(textsAt(283, 360).back().text, "5");
        EXPECT_EQ(textsAt(40, 380).back().text, "5");
        EXPECT_EQ(textsAt(283, 380).back().text, "0");
        // The highlight is on the second row by now, so it takes two Ups to pass the first row and
        // reach the closing one.
        return "key Up\nkey Up\nkey Enter\n";
    });
    const bool closed = runToEnd([&] { transferTroops(state); });
    // The refill holds references to locals of this test, so it is removed before the assertions
    // below, which can return early.
    setScriptRefill(nullptr);
    ASSERT_TRUE(looked);
    ASSERT_TRUE(closed);
    EXPECT_EQ(countyCounts(), (Counts{6, 5, 0}));
    EXPECT_EQ(armyCounts(), (Counts{5, 0, 0}));
}

TEST_F(TransferTroops, WindowShowsTheCountyAndBothColumns) {
    start("");
    paintMap();
    state.armyCounty = 4;
    put({123, 7, 0}, {45, 0, 9});
    // If the window acted on this leftover key, one soldier would go to the county and the first
    // row would show 124 and 44.
    state.submenuKey = scanCode::left;                       // as another dialog may leave it
    ASSERT_FALSE(runToEnd([&] { transferTroops(state); }));  // left open: the script ran out

    EXPECT_TRUE(drawnAs(std::string(17, ' ') + "Harjumaa", {.x = 45, .y = 410}));

    EXPECT_TRUE(drawnAs("Vägede ülekanne", {.x = 90, .y = 310, .colour = 15, .size = 2, .horiz = LeftText}));
    EXPECT_TRUE(drawnAs("Maakond               Malev", {.x = 40, .y = 340, .colour = 1}));

    const char* const items[] = {"Sõdurid", "Kiviheitemasinad", "Piiramistornid", "Jätkamine"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(drawnAs(items[i], {.x = 150, .y = 360 + 20 * i, .horiz = CenterText}));
    }

    const char* const county[] = {"123", "7", "0"};
    const char* const army[] = {"45", "0", "9"};
    for (int row = 0; row < 3; ++row) {
        const int y = 360 + 20 * row;
        // Exactly one text at each spot: the numbers are drawn once on opening, not drawn again
        // over themselves.
        ASSERT_EQ(textsAt(40, y).size(), 1u) << "row " << row + 1;
        EXPECT_EQ(textsAt(40, y)[0].text, county[row]);
        EXPECT_EQ(textsAt(40, y)[0].horiz, LeftText);
        EXPECT_EQ(textsAt(40, y)[0].colour, 1);
        ASSERT_EQ(textsAt(283, y).size(), 1u) << "row " << row + 1;
        EXPECT_EQ(textsAt(283, y)[0].text, army[row]);
        EXPECT_EQ(textsAt(283, y)[0].horiz, RightText);
        EXPECT_EQ(textsAt(283, y)[0].colour, 1);
        EXPECT_EQ(textsAt(283, y)[0].size, 1);
    }
    EXPECT_EQ(textsAt(150, 360).back().colour, 14) << "the first row is not highlighted";
    // The window is open and filled with its colour, with the map around it.
    EXPECT_GT(countColour(60, 330, 260, 430, 3), 5000);
}

// The same counts are reached in two ways, drawn straight away and by one move, and the pixels of
// the row must agree. Both windows are left open so that they are still on the screen to compare.
TEST_F(TransferTroops, ANumberIsErasedBeforeTheNextIsDrawn) {
    // 100 -> 99 and 9 -> 10: a stale digit of the wider number would stay behind.
    start("");
    paintMap();
    put({99, 0, 0}, {10, 0, 0});
    ASSERT_FALSE(runToEnd([&] { transferTroops(state); }));
    const std::vector<uint8_t> fresh = screen();

    start("key Right\n");
    paintMap();
    put({100, 0, 0}, {9, 0, 0});
    ASSERT_FALSE(runToEnd([&] { transferTroops(state); }));
    const std::vector<uint8_t> moved = screen();
    // The band of the row itself; its bar touches the top line of the next row's band.
    EXPECT_EQ(firstDifference(moved, fresh, {30, 355, 290, 384}), "");
}

TEST_F(TransferTroops, ClosingGivesTheMapBackAndShowsTheNewArmy) {
    start("key Right 5\n" + leave);
    paintMap();
    put({50, 0, 0}, {0, 0, 0});
    // The panel and the status line are drawn before the snapshot, so that it already holds what
    // the closing window is expected to leave there.
    showArmy(state);
    showStatus("");
    const std::vector<uint8_t> before = screen();
    // Drops the figure just drawn by `showArmy`, so the text found at (583, 80) below can only
    // come from the transfer.
    clearTrace();
    ASSERT_TRUE(runToEnd([&] { transferTroops(state); }));
    const std::vector<uint8_t> after = screen();
    // Everything but the army figure in the panel is as it was, the status line empty again.
    EXPECT_EQ(firstDifference(after, before, {0, 0, screenWidth - 1, screenHeight - 1}, {530, 80, 639, 110}),
              "");
    const std::vector<TextEvent> figure = textsAt(583, 80);
    ASSERT_FALSE(figure.empty());
    EXPECT_EQ(figure.back().text, "5");
}

TEST_F(TransferTroops, WorksAboardOffACountyTheOrderHolds) {
    // No capacity check: the ships hold 30 men, the transfer does not ask.
    start("key Right 40\n" + leave);
    paintMap();
    // The army is at sea off county 3 with a single ship, and the county belongs to the Order.
    // Forty men are asked for, more than that ship holds, so a limit taken from the fleet would
    // show as a smaller army than 40 and more than 20 men left ashore.
    state.armyCounty = 3;
    state.armyOnShips = 1;
    state.fleetPosition = 3;
    state.ships = 1;
    state.counties[3].owner = ownerOrder;
    put({60, 0, 0}, {0, 0, 0});
    ASSERT_TRUE(runToEnd([&] { transferTroops(state); }));
    EXPECT_EQ(state.armySoldiers, 40);
    EXPECT_EQ(state.counties[3].soldiers, 20);
}

}  // namespace
