// SPDX-License-Identifier: GPL-3.0-or-later
// "Liikumised": marching, liberating counties, the raid's guards and the
// monthly count of marches.
#include "actions/movements.h"

#include <algorithm>
#include <set>

#include "actions/raid.h"
#include "campaign/campaign.h"
#include "campaign/campaign_fixture.h"
#include "campaign/state_json.h"
#include "pc/trace.h"

namespace {

// Both are screen coordinates at which texts are logged. The menu items are centred on panelX, the
// middle of the panel that spans x 530 to 635, and the army figure stands at armyFigureY in that
// same column.
constexpr int panelX = 583;
constexpr int armyFigureY = 80;

// Every text that stood on the status line, oldest first, except the county
// names the county choice shows there and the empty text that clears it.
std::vector<std::string> messages() {
    // The log keeps texts in code page 437, so the names are converted before the comparison. A
    // name left in UTF-8 would fail to match wherever it has a letter such as õ or ä, and would
    // then be reported as a message.
    std::set<std::string> names;
    for (int c = 1; c <= countyCount; ++c) names.insert(cp437(countyNames[c]));
    std::vector<std::string> found;
    for (const TextEvent& e : textLog()) {
        // Only an exact hit on the status line's position counts, so the panel's items and figures
        // never get into the result.
        if (e.x != 45 || e.y != 410 || e.text.empty() || names.count(e.text)) continue;
        found.push_back(utf8FromCp437(e.text));
    }
    return found;
}

using Texts = std::vector<std::string>;

// Shared helpers for the tests below. They read pixels off the painted screen and texts out of the
// log, so they check what the player sees rather than the campaign state.
class Movements : public CampaignScreen {
protected:
    // Width times height of the box that markerPixels counts: x + 20 to x + 49 is 30 columns and y
    // + 20 to y + 44 is 25 rows, both ends included, which makes 750 pixels. A smaller count means
    // that part of the marker was painted over.
    static constexpr int wholeMarker = 30 * 25;

    // Pixels of the stand-in army marker inside a county's marker box.
    static int markerPixels(int county) {
        // The position tables are relative to the map, whose origin lies at 20, 20 on the screen,
        // hence the 20 added to each coordinate here and in inHitBox.
        const Point& at = armyMarkerPos[county];
        return countColour(at.x + 20, at.y + 20, at.x + 49, at.y + 44, markerColour);
    }

    // Pixels of one colour inside a county's hit box.
    static int inHitBox(int county, int colour) {
        const Box& b = countyHitBox[county];
        return countColour(b.left + 20, b.top + 20, b.right + 20, b.bottom + 20, colour);
    }

    // The log keeps every drawing of the figure, so the last entry is the one still on screen.
    // When nothing was drawn, the placeholder makes the comparison fail readably, where back() on
    // an empty list would be undefined.
    static std::string lastArmyFigure() {
        const auto shown = textsAt(panelX, armyFigureY);
        return shown.empty() ? "(nothing)" : shown.back().text;
    }
};

// Compares two screen copies stored row by row, with both corners included. The rectangle must lie
// within the screen, because the index is not checked.
bool sameArea(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int x1, int y1, int x2, int y2) {
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (a[static_cast<size_t>(y * screenWidth + x)] != b[static_cast<size_t>(y * screenWidth + x)])
                return false;
    return true;
}

// Keys of the county choice, starting from Sakala (13).
const std::string toUgandi = "key Down\nkey Enter\n";              // 14, a neighbour
const std::string toLaanemaa = "key Left\nkey Enter\n";            // 2, a neighbour with a fortress
const std::string toNurmekund = "key Up\nkey Right\nkey Enter\n";  // 8, a neighbour
const std::string toHarjumaa = "key Up\nkey Up\nkey Enter\n";      // 4, not a neighbour
const std::string cancel = "key Esc\n";
// Time enough for any battle of these tests: its rounds wait on input.
const std::string battle = "wait 100000\n";

// --- the menu -------------------------------------------------------------

TEST_F(Movements, MenuShowsFiveItemsAndContinuingClearsThem) {
    start("key Up\nkey Enter\n");  // from the first item up to the last
    // Painted before the menu runs, since the pixel counts below look at the whole screen and not
    // just at what the menu draws.
    paintMap();
    ASSERT_TRUE(runToEnd([&] { movementsMenu(state); }));
    const char* items[] = {"Rännak", "Vabastamine", "Rüüsteretk", "Laevastik", "Jätkamine"};
    // The items stand 20 pixels apart, from y 150 for the first to y 230 for the fifth.
    for (int i = 0; i < 5; ++i) {
        const auto drawn = textsAt(panelX, 150 + 20 * i);
        // An ASSERT, because front() on an empty list would be undefined.
        ASSERT_FALSE(drawn.empty()) << items[i];
        EXPECT_EQ(utf8FromCp437(drawn.front().text), items[i]);
        EXPECT_EQ(drawn.front().colour, 1);
        EXPECT_EQ(drawn.front().horiz, CenterText);
    }
    EXPECT_EQ(state.leaveSubmenu, 1);
    // Choices count from 1, so the fifth item gives 5.
    EXPECT_EQ(state.submenuChoice, 5);
    EXPECT_EQ(countColour(530, 140, 635, 260, 7), 106 * 121);  // the panel is bare again
    EXPECT_EQ(state.monthOver, 0);
}

// Within one call the selection must stay on item 2, so that three steps down reach item 5; had it
// gone back to item 1, they would stop at "Laevastik". The next call must begin at item 1 again,
// or the same keys would lead elsewhere.
TEST_F(Movements, SelectionStaysOnTheLastChoiceButStartsAtTheFirstItem) {
    // "Vabastamine" with nothing to free, then three down from it is "Jätkamine".
    const std::string once = "key Down\nkey Enter\nkey Down 3\nkey Enter\n";
    // One script serves both calls: the second goes on reading where the first stopped, so the
    // keys are given twice and start() is not called in between.
    start(once + once);
    paintMap();
    ASSERT_TRUE(runToEnd([&] { movementsMenu(state); }));
    ASSERT_TRUE(runToEnd([&] { movementsMenu(state); }));
    EXPECT_TRUE(messages().empty());
}

// One row of the raid table: where the army is and what the raid must answer. Places above
// countyCount are foreign shores.
struct RaidGuard {
    uint16_t soldiers;
    uint8_t aboard;
    uint8_t place;
    const char* message;  // nullptr: the raid sets out
};

// GoogleTest finds this by argument type and uses it to describe a failing row. The place is
// converted to int because a uint8_t would be printed as a character.
void PrintTo(const RaidGuard& g, std::ostream* os) {
    *os << g.soldiers << " men" << (g.aboard ? " aboard" : "") << " at " << int(g.place);
}

class RaidGuards : public Movements, public ::testing::WithParamInterface<RaidGuard> {};

// A refused raid must leave one message and an unchanged army, even where more than one condition
// fails. A permitted raid is recognised by its title on the status line.
TEST_P(RaidGuards, OnlyTheFirstFailingTestIsReported) {
    const RaidGuard& g = GetParam();
    // The first pair of keys goes to item 3, "Rüüsteretk". After a refusal the selection is still
    // there, and the second pair goes on to item 5 and closes the menu.
    start("key Down 2\nkey Enter\nkey Down 2\nkey Enter\n");
    state.armySoldiers = g.soldiers;
    state.armyOnShips = g.aboard;
    state.armyCounty = g.place;
    // Aboard, the army is where the fleet is, so both positions are set together.
    if (g.aboard) state.fleetPosition = g.place;
    paintMap();
    if (g.place > countyCount && !g.aboard) {
        // An army ashore outside the counties has its marker at the raid's starting point, so the
        // test draws it there before the menu opens.
        const Point& at = raidStartPos[g.place];
        drawRaidMarker(state, at.x + 20, at.y + 20);
    }
    // Kept and not asserted at once, because only a refusal has to bring the menu to its end; a
    // raid that sets out is left waiting for input.
    const bool returned = runToEnd([&] { movementsMenu(state); });
    const auto status = textsAt(45, 410);
    // The same word is also a menu item in the panel, so it is looked for at the status line's
    // position only.
    const bool raided = std::any_of(status.begin(), status.end(),
                                    [](const TextEvent& e) { return e.text == cp437("Rüüsteretk"); });
    if (g.message) {
        EXPECT_TRUE(returned);
        EXPECT_FALSE(raided);
        EXPECT_EQ(messages(), Texts{g.message});
        EXPECT_EQ(state.armySoldiers, g.soldiers);
        EXPECT_EQ(state.armyCounty, g.place);
    } else {
        EXPECT_TRUE(raided);  // and it waits for the party's first step
    }
}

// The first two rows break two rules at once: no men while aboard, and no men in county 5, which
// the fifth row refuses even with 7 men. Both must report the missing men, so that test comes
// first. With men ashore, counties 6, 13 and 14 and places 15 to 17 let the raid set out.
INSTANTIATE_TEST_SUITE_P(Table, RaidGuards,
                         ::testing::Values(RaidGuard{0, 1, 13, "Malevas pole ühtegi meest !"},
                                           RaidGuard{0, 0, 5, "Malevas pole ühtegi meest !"},
                                           RaidGuard{7, 1, 13, "Lase mehed laevalt maha !"},
                                           RaidGuard{7, 1, 15, "Lase mehed laevalt maha !"},
                                           RaidGuard{7, 0, 5, "Keset Eestit ei saa röövida !"},
                                           RaidGuard{7, 0, 2, "Keset Eestit ei saa röövida !"},
                                           RaidGuard{7, 0, 12, "Keset Eestit ei saa röövida !"},
                                           RaidGuard{7, 0, 6, nullptr}, RaidGuard{7, 0, 13, nullptr},
                                           RaidGuard{7, 0, 14, nullptr}, RaidGuard{7, 0, 15, nullptr},
                                           RaidGuard{7, 0, 16, nullptr}, RaidGuard{7, 0, 17, nullptr}));

TEST_F(Movements, VoyageThatEndsTheMonthClosesTheMenu) {
    // "Laevastik", then "Meresõit" and Enter: a voyage where the fleet lies.
    start("key Down 3\nkey Enter\nkey Down\nkey Enter\nkey Enter\n");
    // Three voyages are already counted, so the one made here is the fourth. It must end the month
    // and set the count back to 0.
    state.voyageCount = 3;
    paintMap();
    ASSERT_TRUE(runToEnd([&] { movementsMenu(state); }));
    ASSERT_NE(findText("Peale/maha"), nullptr);
    EXPECT_EQ(state.voyageCount, 0);
    EXPECT_EQ(state.monthOver, 1);
    EXPECT_EQ(state.leaveSubmenu, 1);
    // Items are drawn in colour 1, so no pixel of that colour means the panel was cleared. The
    // script has no keys for "Jätkamine": the end of the month alone must close the menu.
    EXPECT_EQ(countColour(530, 140, 635, 260, 1), 0);  // no item left in the panel
}

// --- the march ------------------------------------------------------------

TEST_F(Movements, MarchToANeighbourMovesTheMarker) {
    start(toUgandi);
    // The counties are painted one by one so that a copy of the map without any marker can be
    // taken. After the march, the place the marker left is compared with this copy.
    for (int c = 1; c <= countyCount; ++c) paintCounty(state, c, state.counties[c].owner);
    const auto bare = screen();
    redrawArmyMarker(state);
    ASSERT_EQ(markerPixels(13), wholeMarker);

    ASSERT_TRUE(runToEnd([&] { marchTo(state); }));
    EXPECT_EQ(state.armyCounty, 14);
    EXPECT_EQ(state.pickedCounty, 14);
    EXPECT_EQ(state.marchCount, 1);
    EXPECT_EQ(state.monthOver, 0);
    EXPECT_EQ(markerPixels(14), wholeMarker);
    const Point& old = armyMarkerPos[13];
    EXPECT_TRUE(sameArea(screen(), bare, old.x + 20, old.y + 20, old.x + 49, old.y + 44));
    EXPECT_TRUE(messages().empty());
}

TEST_F(Movements, StayingInPlaceIsAMarch) {
    // Cancelling and choosing the army's own county must come to the same result. Each round calls
    // start() again, so the count expected is 1 both times and does not add up.
    for (const std::string& keys : {cancel, std::string("key Enter\n")}) {
        start(keys);
        paintMap();
        const auto before = screen();
        ASSERT_TRUE(runToEnd([&] { marchTo(state); })) << keys;
        EXPECT_EQ(state.armyCounty, 13) << keys;
        EXPECT_EQ(state.pickedCounty, 13) << keys;
        EXPECT_EQ(state.marchCount, 1) << keys;
        EXPECT_TRUE(screen() == before) << keys;
        EXPECT_TRUE(messages().empty()) << keys;
    }
}

// One row of the march table. A refused choice is asked again, so the keys must end with a cancel
// wherever the choice is shown; they stay empty where the march is refused before that.
struct MarchRefusal {
    const char* what;
    uint8_t place;
    uint8_t aboard;
    uint8_t orderCounty;  // 0: none
    std::string keys;     // county choices; the last one is a cancel
    Texts messages;
    bool asked;  // the county choice was shown
};

void PrintTo(const MarchRefusal& r, std::ostream* os) {
    *os << r.what;
}

class MarchRefusals : public Movements, public ::testing::WithParamInterface<MarchRefusal> {};

TEST_P(MarchRefusals, RefusedUntilAValidChoice) {
    const MarchRefusal& r = GetParam();
    start(r.keys);
    state.armyCounty = r.place;
    state.armyOnShips = r.aboard;
    if (r.aboard) state.fleetPosition = r.place;
    // The owner and the Order's count of counties are changed together, so the state stays
    // consistent.
    if (r.orderCounty) {
        state.counties[r.orderCounty].owner = ownerOrder;
        state.orderConquered = 1;
    }
    paintMap();
    ASSERT_TRUE(runToEnd([&] { marchTo(state); }));
    EXPECT_EQ(messages(), r.messages);
    EXPECT_EQ(state.armyCounty, r.place);
    EXPECT_EQ(state.armyOnShips, r.aboard);
    // "Vali maa" is the prompt of the county choice, and finding it in the log tells a refused
    // choice from an outright refusal.
    EXPECT_EQ(findText("Vali maa") != nullptr, r.asked);
    // A refusal outright is no march; the cancel after a refused choice is one.
    EXPECT_EQ(state.marchCount, r.asked ? 1 : 0);
}

// Unlike the raid, a march reports every rule a choice breaks: Harjumaa held by the Order gives
// the owner's message and then the neighbour's. In the last row the Order holds Läänemaa, so each
// of the two choices breaks a single rule and gives one message.
INSTANTIATE_TEST_SUITE_P(
    Table, MarchRefusals,
    ::testing::Values(MarchRefusal{"aboard", 13, 1, 0, "", {"Lase mehed laevalt maha !"}, false},
                      MarchRefusal{
                          "on a foreign shore", 16, 0, 0, "", {"Sa saad minna ainult naabermaale"}, false},
                      MarchRefusal{"into the Order's land",
                                   13,
                                   0,
                                   2,
                                   toLaanemaa + cancel,
                                   {"See maakond kuulub Liivi ordule"},
                                   true},
                      MarchRefusal{"beyond the neighbours",
                                   13,
                                   0,
                                   0,
                                   toHarjumaa + cancel,
                                   {"Sa saad minna ainult naabermaale"},
                                   true},
                      MarchRefusal{"both at once",
                                   13,
                                   0,
                                   4,
                                   toHarjumaa + cancel,
                                   {"See maakond kuulub Liivi ordule", "Sa saad minna ainult naabermaale"},
                                   true},
                      MarchRefusal{"refused twice",
                                   13,
                                   0,
                                   2,
                                   toLaanemaa + toHarjumaa + cancel,
                                   {"See maakond kuulub Liivi ordule", "Sa saad minna ainult naabermaale"},
                                   true}));

TEST_F(Movements, SixthMarchAfterANewGameEndsTheMonthThenEveryFifth) {
    const std::string movements = "key Down\nkey Enter\n";  // from "Ülekanne" in the main menu
    // "Rännak" followed by a cancelled choice, which counts as a march although the army stays in
    // Sakala.
    const std::string stay = "key Enter\n" + cancel;
    const std::string leave = "key Up\nkey Enter\n";     // from "Rännak" to "Jätkamine"
    const std::string pass = "key Down 3\nkey Enter\n";  // from "Liikumised"
    auto marches = [&](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += stay;
        return s;
    };
    // The count runs to 3 in January and 6 in February, where the month ends and it restarts at 1,
    // not 0. March brings it to 5 and "Pass" leaves it there, so the single march of April is the
    // sixth again. February and April have no keys for leaving the menu, because the last march
    // closes it.
    start(movements + marches(3) + leave + pass +          // January: three, then "Pass"
          movements + marches(3) +                         // February: the sixth ends it
          movements + marches(4) + leave + pass +          // March: four more, then "Pass"
          movements + marches(1));                         // April: the fifth since ends it
    state.marchCount = 4;                                  // a new game starts the count again
    EXPECT_FALSE(runToEnd([&] { playCampaign(state); }));  // waits in May's main menu
    EXPECT_EQ(state.year, 1205);
    EXPECT_EQ(state.month, 5);
    EXPECT_EQ(state.marchCount, 1);
    EXPECT_EQ(state.armyCounty, 13);
}

// --- liberation -----------------------------------------------------------

// The Order holds `county`, and it is the only one.
void giveToOrder(CampaignState& state, int county) {
    // The count is set and not added to, so a second call for another county would leave it too
    // low.
    state.counties[county].owner = ownerOrder;
    state.orderConquered = 1;
}

// Follows a won battle through everything it changes: the owner, the Order's count, the army's
// place and strength, the figure in the panel and the colours on the map.
TEST_F(Movements, LiberationWonFreesTheCountyAndMovesTheArmyIn) {
    start(toNurmekund + battle);
    giveToOrder(state, 8);
    state.counties[8].soldiers = 50;
    state.armySoldiers = 3000;
    state.orderSoldiers = 0;
    paintMap();
    // Makes sure the pattern can be seen beforehand; without this the zero count after the battle
    // would prove nothing.
    ASSERT_GT(inHitBox(8, 14), 0);  // the Order's pattern

    ASSERT_TRUE(runToEnd([&] { liberate(state); }));
    EXPECT_EQ(state.battleResult, 0);
    EXPECT_EQ(state.counties[8].owner, ownerFree);
    EXPECT_EQ(state.orderConquered, 0);
    EXPECT_EQ(state.armyCounty, 8);
    EXPECT_EQ(state.armyOnShips, 0);
    EXPECT_EQ(state.counties[8].soldiers, 0);  // the levy went with the army
    EXPECT_EQ(state.armySoldiers, state.battleEstonians);
    // The army of 3000 and the levy of 50 make 3050 at the start, and the lower bound leaves room
    // for 10 losses.
    EXPECT_LE(state.armySoldiers, 3050);
    EXPECT_GE(state.armySoldiers, 3040);  // one round of losses at most
    EXPECT_EQ(lastArmyFigure(), intToText(state.armySoldiers));
    EXPECT_TRUE(messages().empty());

    EXPECT_EQ(inHitBox(8, 14), 0);  // neither the Order's pattern
    EXPECT_EQ(inHitBox(8, 15), 0);  // nor the highlight is left
    EXPECT_GT(inHitBox(8, 10), 0);
    EXPECT_EQ(markerPixels(8), wholeMarker);
    EXPECT_EQ(markerPixels(13), 0);
    EXPECT_EQ(countColour(20, 20, 520, 380, markerColour), wholeMarker);  // one marker only

    // The map as a fresh paint of the new state shows it.
    const auto after = screen();
    // start() resets the state, so the result is copied first and put back for the repaint. This
    // compares the map as updated step by step with one painted in a single pass.
    const CampaignState won = state;
    start("");
    state = won;
    paintMap();
    // The area ends at x 525 and y 400, which leaves out the panel and the status line, whose
    // contents may differ.
    EXPECT_TRUE(sameArea(screen(), after, 0, 0, 525, 400));
}

// Nurmekund's marker reaches over the border into Mõhu.
TEST_F(Movements, MarkerReachingIntoTheTargetStaysWhole) {
    // Both outcomes repaint the target county, which could cut into the marker standing next door,
    // so both are tried. Strengths of 3000 against 0 and 1 against 3000 settle the result.
    for (const bool win : {true, false}) {
        start("key Right\nkey Enter\n" + battle);
        giveToOrder(state, 9);
        state.armyCounty = 8;
        state.counties[9].soldiers = 0;
        state.armySoldiers = win ? 3000 : 1;
        state.orderSoldiers = win ? 0 : 3000;
        paintMap();
        const auto before = screen();
        ASSERT_TRUE(runToEnd([&] { liberate(state); })) << win;
        ASSERT_EQ(state.battleResult, win ? 0 : 1);
        const auto after = screen();
        // After a defeat nothing on the map may differ from the picture before the battle.
        if (!win) {
            EXPECT_TRUE(sameArea(after, before, 0, 0, 525, 400));
        }
        const CampaignState ended = state;
        start("");
        state = ended;
        paintMap();
        EXPECT_TRUE(sameArea(screen(), after, 0, 0, 525, 400)) << win;
    }
}

TEST_F(Movements, LiberationLostLeavesTheArmyWhereItWas) {
    start(toNurmekund + battle);
    giveToOrder(state, 8);
    // The army has no men, so the one man of the levy is the whole force. Afterwards the survivors
    // are counted as the army, while the county's own figure must still be 1.
    state.counties[8].soldiers = 1;  // the levy alone fights
    state.armySoldiers = 0;
    state.orderSoldiers = 3000;
    paintMap();
    const auto before = screen();

    ASSERT_TRUE(runToEnd([&] { liberate(state); }));
    EXPECT_EQ(state.battleResult, 1);
    EXPECT_EQ(messages(), Texts{"Nurmekund jäi sakslastele"});
    EXPECT_EQ(state.counties[8].owner, ownerOrder);
    EXPECT_EQ(state.counties[8].soldiers, 1);  // the county's own count stands
    EXPECT_EQ(state.orderConquered, 1);
    EXPECT_EQ(state.armyCounty, 13);
    EXPECT_EQ(state.armySoldiers, state.battleEstonians);  // what is left of army and levy
    EXPECT_LE(state.armySoldiers, 1);
    // Allows the Order at most 10 losses out of 3000.
    EXPECT_GE(state.orderSoldiers, 2990);
    EXPECT_EQ(lastArmyFigure(), intToText(state.armySoldiers));
    EXPECT_TRUE(sameArea(screen(), before, 0, 0, 525, 400));  // the Order's colours, the marker at home
}

TEST_F(Movements, FortressCountyIsBesiegedWithItsOwnEngines) {
    start(toLaanemaa + "key Esc\n" + battle);  // the siege's orders are left to the computer
    giveToOrder(state, 2);                     // Läänemaa has a fortress
    state.counties[2].catapults = 4;
    state.counties[2].siegeTowers = 2;
    state.counties[2].soldiers = 150;
    state.armySoldiers = 3000;
    state.armyCatapults = 1;
    state.orderSoldiers = 0;
    paintMap();

    ASSERT_TRUE(runToEnd([&] { liberate(state); }));
    // The titles in the log tell which kind of battle was fought: the siege's must be there and
    // the field battle's must not.
    EXPECT_NE(findText("Linnuse Piiramine"), nullptr);
    EXPECT_EQ(findText("Välilahing"), nullptr);
    EXPECT_EQ(state.battleResult, 0);
    EXPECT_EQ(state.counties[2].owner, ownerFree);
    EXPECT_EQ(state.armyCounty, 2);
    EXPECT_EQ(state.orderConquered, 0);
    // The army's 1 catapult and the county's 4 make 5, while the county's own counts are expected
    // to stay at 4 and 2.
    EXPECT_EQ(state.armyCatapults, 5);  // the first storm used no engine
    EXPECT_EQ(state.armySiegeTowers, 2);
    EXPECT_EQ(state.counties[2].catapults, 4);
    EXPECT_EQ(state.counties[2].siegeTowers, 2);
    EXPECT_EQ(state.counties[2].hasFortress, 1);
    EXPECT_EQ(state.armySoldiers, state.battleEstonians);
    // The army alone has 3000 men, so a figure of 3100 or more shows that the county's 150 joined
    // the siege.
    EXPECT_GE(state.armySoldiers, 3100);
    EXPECT_EQ(markerPixels(2), wholeMarker);
    EXPECT_EQ(markerPixels(13), 0);
}

// Nurmekund has no fortress, so its 3 catapults must stay out of the army. The outcome of the
// battle does not matter here and is not checked.
TEST_F(Movements, OpenCountyIsFoughtInTheField) {
    start(toNurmekund + battle);
    giveToOrder(state, 8);
    state.counties[8].catapults = 3;
    state.armySoldiers = 3000;
    paintMap();
    ASSERT_TRUE(runToEnd([&] { liberate(state); }));
    EXPECT_NE(findText("Välilahing"), nullptr);
    EXPECT_EQ(findText("Linnuse Piiramine"), nullptr);
    EXPECT_EQ(state.armyCatapults, 0);  // no fortress, no engines join
}

TEST_F(Movements, LiberationFromTheShipsLandsTheArmy) {
    start(battle);  // no county is chosen: the ships lie off Vaiga
    giveToOrder(state, 10);
    state.armyOnShips = 1;
    // The army's county and the fleet's position must name the same coast, for that is the county
    // attacked from the ships.
    state.armyCounty = 10;
    state.fleetPosition = 10;
    state.armySoldiers = 3000;
    paintMap();
    // An army aboard has no marker on the map, so the one found after the landing must be newly
    // drawn.
    ASSERT_EQ(countColour(20, 20, 520, 380, markerColour), 0);

    ASSERT_TRUE(runToEnd([&] { liberate(state); }));
    EXPECT_EQ(findText("Vali maa"), nullptr);
    EXPECT_EQ(state.counties[10].owner, ownerFree);
    EXPECT_EQ(state.armyOnShips, 0);
    EXPECT_EQ(state.armyCounty, 10);
    EXPECT_EQ(state.fleetPosition, 10);
    EXPECT_EQ(state.orderConquered, 0);
    EXPECT_EQ(markerPixels(10), wholeMarker);
    EXPECT_EQ(inHitBox(10, 14), 0);
}

// One man against 3000 loses. The army must then still be aboard, with no marker drawn and the map
// unchanged.
TEST_F(Movements, LiberationFromTheShipsLostKeepsTheArmyAboard) {
    start(battle);
    giveToOrder(state, 10);
    state.armyOnShips = 1;
    state.armyCounty = 10;
    state.fleetPosition = 10;
    state.armySoldiers = 1;
    state.counties[10].soldiers = 0;
    state.orderSoldiers = 3000;
    paintMap();
    const auto before = screen();
    ASSERT_TRUE(runToEnd([&] { liberate(state); }));
    EXPECT_EQ(messages(), Texts{"Vaiga jäi sakslastele"});
    EXPECT_EQ(state.armyOnShips, 1);
    EXPECT_EQ(state.armyCounty, 10);
    EXPECT_EQ(countColour(20, 20, 520, 380, markerColour), 0);
    EXPECT_TRUE(sameArea(screen(), before, 0, 0, 525, 400));
}

// One row of the liberation table. An empty message list means that the refusal is silent, and
// empty keys mean that no county choice is expected.
struct LiberationRefusal {
    const char* what;
    uint8_t place;
    uint8_t aboard;
    uint8_t orderCounty;  // 0: the Order holds nothing
    std::string keys;     // county choices, ended by a cancel
    Texts messages;
};

void PrintTo(const LiberationRefusal& r, std::ostream* os) {
    *os << r.what;
}

class LiberationRefusals : public Movements, public ::testing::WithParamInterface<LiberationRefusal> {};

TEST_P(LiberationRefusals, NothingChanges) {
    const LiberationRefusal& r = GetParam();
    start(r.keys);
    state.armyCounty = r.place;
    state.armyOnShips = r.aboard;
    if (r.aboard) state.fleetPosition = r.place;
    if (r.orderCounty) giveToOrder(state, r.orderCounty);
    state.armySoldiers = 3000;
    paintMap();
    const auto before = screen();
    // Taken after the row's own settings, so the text comparison at the end catches a change in
    // any field that the JSON holds, without naming them one by one.
    const std::string stateBefore = campaignStateJson(state);
    ASSERT_TRUE(runToEnd([&] { liberate(state); }));
    EXPECT_EQ(messages(), r.messages);
    EXPECT_EQ(campaignStateJson(state), stateBefore);
    EXPECT_TRUE(screen() == before);
    EXPECT_EQ(findText("Välilahing"), nullptr);
    EXPECT_EQ(findText("Linnuse Piiramine"), nullptr);
}

// A county is tested for its owner and for being a neighbour, and each failure has its own
// message. Harjumaa held by the Order fails only the second test and a free Ugandi only the first.
// The army's own free county fails both, since a county is not its own neighbour.
INSTANTIATE_TEST_SUITE_P(
    Table, LiberationRefusals,
    ::testing::Values(
        LiberationRefusal{"the Order holds nothing", 13, 0, 0, "", {}},
        LiberationRefusal{"aboard off a foreign shore", 16, 1, 8, "", {}},
        LiberationRefusal{"aboard off a free coast", 14, 1, 8, "", {"See maakond on vaba"}},
        LiberationRefusal{"on a foreign shore", 15, 0, 14, "", {"Vabastada saab naabermaakonda"}},
        LiberationRefusal{"choice cancelled", 13, 0, 8, cancel, {}},
        LiberationRefusal{"a free neighbour", 13, 0, 8, toUgandi + cancel, {"See maakond on vaba"}},
        LiberationRefusal{"the army's own county",
                          13,
                          0,
                          8,
                          "key Enter\n" + cancel,
                          {"See maakond on vaba", "Vabastada saab naabermaakonda"}},
        LiberationRefusal{
            "beyond the neighbours", 13, 0, 4, toHarjumaa + cancel, {"Vabastada saab naabermaakonda"}},
        LiberationRefusal{"free and beyond",
                          13,
                          0,
                          8,
                          toHarjumaa + cancel,
                          {"See maakond on vaba", "Vabastada saab naabermaakonda"}},
        LiberationRefusal{"refused, then cancelled",
                          13,
                          0,
                          4,
                          toUgandi + toHarjumaa + cancel,
                          {"See maakond on vaba", "Vabastada saab naabermaakonda"}}));

// The county belongs to the Order this time, so the message about a free county must not appear
// and only the neighbour rule refuses it.
TEST_F(Movements, ArmyStandingInAnOrderCountyCannotFreeItInPlace) {
    start("key Enter\n" + cancel);
    giveToOrder(state, 13);  // as a hand-edited saved game may have it
    paintMap();
    ASSERT_TRUE(runToEnd([&] { liberate(state); }));
    EXPECT_EQ(messages(), Texts{"Vabastada saab naabermaakonda"});
    EXPECT_EQ(state.counties[13].owner, ownerOrder);
}

TEST_F(Movements, LiberationThroughTheMenu) {
    // After the battle the selection is still on item 2, "Vabastamine", so three steps down reach
    // "Jätkamine" and close the menu.
    start("key Down\nkey Enter\n" + toNurmekund + battle + "key Down 3\nkey Enter\n");
    giveToOrder(state, 8);
    state.armySoldiers = 3000;
    paintMap();
    ASSERT_TRUE(runToEnd([&] { movementsMenu(state); }));
    EXPECT_EQ(state.counties[8].owner, ownerFree);
    EXPECT_EQ(state.armyCounty, 8);
    EXPECT_EQ(state.marchCount, 0);  // a liberation is no march
}

}  // namespace
