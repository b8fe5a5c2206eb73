// SPDX-License-Identifier: GPL-3.0-or-later
// The Order's move at the month's end: when it attacks, whom, what the fall
// or the defence of a county means for the army, and how the Order grows.
#include "campaign/order_turn.h"

#include <initializer_list>
#include <vector>

#include "assets/picture_files.h"
#include "assets/title_intro.h"
#include "campaign_fixture.h"
#include "pc/random.h"
#include "pc/testing.h"
#include "pc/trace.h"

namespace {

// Both helpers below pass this through cp437() before it meets logged text, so the comparison is
// made in one code page.
constexpr const char* attackPrefix = "Vallutada tahetakse ";

// Tests call begin(), change the state, then drawCampaign(), and run() last, with any forced draws
// just before it. The Order starts without soldiers, so where a test leaves orderSoldiers alone,
// an attacked county stays free.
class OrderTurn : public CampaignScreen {
protected:
    // The campaign screen with the ship, the Order at nothing; `script` must
    // outlast any battle the turn fights.
    void begin(const std::string& script) {
        start(script);
        loadShip();
    }

    static void loadShip() {
        // shipImage outlives a single test, so the picture is read once. The assertions need a
        // function returning void, and a failure leaves only this function, not the test that
        // called begin().
        if (!shipImage.empty()) return;
        uint16_t size = 0;
        int searchResult = 0;
        bool loaded = false;
        std::string error;
        ASSERT_TRUE(loadPicture("laev", shipImage, size, searchResult, loaded, error)) << error;
        ASSERT_TRUE(loaded);
    }

    void holdForOrder(std::initializer_list<int> counties) {
        for (int c : counties) {
            // A county the Order already holds is passed over, so naming it twice cannot raise
            // orderConquered twice. Only the owner and that count change; the men in the county
            // stay as they were.
            if (state.counties[c].owner == ownerOrder) continue;
            state.counties[c].owner = ownerOrder;
            ++state.orderConquered;
        }
    }

    void setAllSoldiers(uint16_t men) {
        // Counties are numbered from 1, so the loop includes countyCount. The army's own men are
        // kept apart in armySoldiers and are not touched.
        for (int c = 1; c <= countyCount; ++c) state.counties[c].soldiers = men;
    }

    // Paints what the state says, so the turn starts from a true screen.
    void drawCampaign() {
        paintMap();
        toggleShip(state, state.fleetPosition);
        // Done last, so that the texts counted after run() come from the turn and not from this
        // painting.
        clearTrace();
    }

    bool run() {
        // Gives false when the script runs out before orderTurn() returns; battleTime is there to
        // prevent that.
        return runToEnd([&] { orderTurn(state); });
    }

    // The announced attack, in code page 437, or "" when none was announced.
    static std::string announcement() {
        // rfind from position 0 can match only at the very start, so a text with the prefix
        // further in is passed over. The first match is returned and later ones go unseen.
        const std::string prefix = cp437(attackPrefix);
        for (const TextEvent& e : textLog())
            if (e.text.rfind(prefix, 0) == 0) return e.text;
        return "";
    }

    static std::string announcementOf(int county) {
        // For county 13 this gives the prefix, "Sakala" and "t". The ending is added without
        // cp437(), so partitiveEnding has to hold bytes that already suit the screen.
        return cp437(attackPrefix) + cp437(countyNames[county]) + partitiveEnding[county];
    }

    static int markerPixels(int county) {
        const Point& at = armyMarkerPos[county];
        // The 20 added here, as where countyFillPoint is read, turns a table position into a
        // screen position. The box is 30 by 25 pixels, both ends counted.
        return countColour(at.x + 20, at.y + 20, at.x + 49, at.y + 44, markerColour);
    }

    // The map drawn afresh from the state, with no trace of what went before.
    std::vector<uint8_t> freshScreen() {
        // This wipes the screen, so a caller must first copy what the turn left there.
        // mainScreen() is checked with EXPECT because ASSERT cannot be used in a function that
        // returns a value.
        clearDevice();
        std::string error;
        EXPECT_TRUE(mainScreen(error)) << error;
        showStatus("");
        paintMap();
        toggleShip(state, state.fleetPosition);
        showArmy(state);
        return screen();
    }
};

int differingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int n = 0;
    // Stops at the shorter of the two, so a difference in size is not counted. A pixel that
    // differs adds 1, however far apart the colours are.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    return n;
}

// Long enough for any battle these tests fight, whatever its pace.
const std::string battleTime = "wait 60000\n";

struct DateCase {
    uint16_t year;
    uint8_t month;
    uint32_t draw;  // forced as the next draw
    bool attacks;
};

void PrintTo(const DateCase& c, std::ostream* os) {
    *os << c.month << "/" << c.year << " draw " << c.draw;
}

class OrderTurnDates : public OrderTurn, public ::testing::WithParamInterface<DateCase> {};

TEST_P(OrderTurnDates, AttacksFromMarch1208AndThenOneMonthInFive) {
    const DateCase& c = GetParam();
    begin(battleTime);
    state.year = c.year;
    state.month = c.month;
    drawCampaign();
    // The draw matters only after March 1208: there 1 brings an attack while 0, 2 and 4 do not. In
    // March 1208 itself both 0 and 4 attack, and before it even 1 does nothing.
    forceRandomDraws({c.draw});
    ASSERT_TRUE(run());
    EXPECT_EQ(announcement(), c.attacks ? announcementOf(14) : "");
    EXPECT_EQ(state.counties[14].owner, ownerFree);  // the Order had nobody to send
}

INSTANTIATE_TEST_SUITE_P(Calendar, OrderTurnDates,
                         ::testing::Values(DateCase{1207, 12, 1, false}, DateCase{1208, 2, 1, false},
                                           DateCase{1208, 3, 0, true}, DateCase{1208, 3, 4, true},
                                           DateCase{1208, 4, 1, true}, DateCase{1208, 4, 0, false},
                                           DateCase{1208, 4, 2, false}, DateCase{1211, 7, 1, true},
                                           DateCase{1211, 7, 4, false}));

struct TargetCase {
    const char* what;
    std::vector<int> held;
    std::vector<std::pair<int, uint16_t>> soldiers;  // on top of 1000 everywhere
    // A county not listed here keeps the fortress flag it has in a new campaign, as Sakala does.
    std::vector<std::pair<int, uint8_t>> fortress;
    uint8_t armyCounty;
    uint8_t aboard;
    uint16_t armySoldiers;
    uint8_t target;  // 0: no attack
};

void PrintTo(const TargetCase& c, std::ostream* os) {
    *os << c.what;
}

class OrderTurnTargets : public OrderTurn, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(OrderTurnTargets, TheWeakestCandidateIsAttackedAndHolds) {
    const TargetCase& c = GetParam();
    begin(battleTime);
    state.year = 1208;
    state.month = 3;
    setAllSoldiers(1000);
    for (int h : c.held) holdForOrder({h});
    // Must follow setAllSoldiers(), which would overwrite these figures.
    for (auto [county, men] : c.soldiers) state.counties[county].soldiers = men;
    for (auto [county, flag] : c.fortress) state.counties[county].hasFortress = flag;
    state.armyCounty = c.armyCounty;
    state.armyOnShips = c.aboard;
    state.armySoldiers = c.armySoldiers;
    // An army at sea defends the county its fleet lies off, so both fields have to name the same
    // place.
    if (c.aboard) state.fleetPosition = c.armyCounty;
    // Taken after the counties are handed over, so the check below compares with the case's own
    // start.
    const uint8_t held = state.orderConquered;
    drawCampaign();
    ASSERT_TRUE(run());

    EXPECT_EQ(announcement(), c.target ? announcementOf(c.target) : "");
    EXPECT_EQ(state.orderConquered, held);  // the Order had nobody to send
    EXPECT_EQ(state.armySoldiers, c.armySoldiers);
    if (c.target != 0) {
        const Point& p = countyFillPoint[c.target];
        EXPECT_EQ(getPixel(p.x + 20, p.y + 20), 10) << "the county is shown free again";
    }
}

// The army's men count where it stands: 10 of them off county 3 turn its 45 into 55, and county 2
// with 50 is weaker. A total of 65500 already rules a county out. In the last case 65000 and 1000
// make 66000; cut to sixteen bits that would be 464, and Ugandi would be attacked.
INSTANTIATE_TEST_SUITE_P(
    Choice, OrderTurnTargets,
    ::testing::Values(
        TargetCase{"first attack: Ugandi, not fortified Sakala", {}, {{14, 5000}, {13, 1}}, {}, 13, 0, 1, 14},
        TargetCase{"both fortified, Sakala weaker", {}, {{14, 20}, {13, 10}}, {{14, 1}}, 13, 0, 1, 13},
        TargetCase{"both fortified, Ugandi weaker", {}, {{14, 10}, {13, 20}}, {{14, 1}}, 13, 0, 1, 14},
        TargetCase{"a tie goes to the lower county", {4}, {{2, 50}, {3, 50}}, {{2, 0}, {3, 0}}, 13, 0, 1, 2},
        TargetCase{"fewer wins", {4}, {{2, 50}, {3, 45}}, {{2, 0}, {3, 0}}, 13, 0, 1, 3},
        TargetCase{
            "the army aboard off the coast defends", {4}, {{2, 50}, {3, 45}}, {{2, 0}, {3, 0}}, 3, 1, 10, 2},
        TargetCase{"the army in the county defends", {4}, {{2, 40}, {3, 45}}, {{2, 0}, {3, 0}}, 2, 0, 10, 3},
        TargetCase{"Soopoolitse does not border Ugandi", {14}, {{12, 1}}, {}, 13, 0, 1, 8},
        TargetCase{"65500 defenders are never attacked", {}, {{14, 65500}, {13, 1}}, {}, 13, 0, 1, 0},
        TargetCase{"65499 defenders are", {}, {{14, 65499}, {13, 1}}, {}, 13, 0, 1, 14},
        TargetCase{"the army's men do not wrap the count", {}, {{14, 65000}}, {}, 14, 0, 1000, 0}));

TEST_F(OrderTurn, AFortressIsBesiegedAndOpenCountryFoughtInTheField) {
    for (const auto& [fortress, title] : {std::pair{0, "Välilahing"}, std::pair{1, "Linnuse Piiramine"}}) {
        begin("key Esc\n" + battleTime);
        state.year = 1208;
        state.month = 3;
        state.counties[14].hasFortress = static_cast<uint8_t>(fortress);
        // Once Ugandi is fortified too, Sakala becomes a candidate and the smaller garrison
        // decides. 5000 men there keep Ugandi the target in both rounds, so only the kind of
        // battle differs.
        state.counties[13].soldiers = 5000;
        drawCampaign();
        ASSERT_TRUE(run());
        EXPECT_EQ(announcement(), announcementOf(14));
        EXPECT_NE(findText(title), nullptr) << title;
        // The other title must be absent, since finding the right one would not show that just one
        // kind of battle was opened.
        EXPECT_EQ(countText(fortress ? "Välilahing" : "Linnuse Piiramine"), 0);
    }
}

struct EndingCase {
    uint8_t county;
    // Written out in full and not built with announcementOf(), so a wrong entry in countyNames or
    // partitiveEnding shows up here instead of being repeated in the expectation.
    const char* message;
};

class OrderTurnMessages : public OrderTurn, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(OrderTurnMessages, NameTheCountyWithItsEnding) {
    const EndingCase& c = GetParam();
    begin(battleTime);
    state.year = 1209;
    state.month = 5;
    setAllSoldiers(100);
    // With the other counties held, the one under test is the only target left.
    for (int h = 1; h <= countyCount; ++h)
        if (h != c.county) holdForOrder({h});
    state.armyCounty = c.county;
    drawCampaign();
    // May 1209 is past the first attack, so it takes a draw of 1 to get one.
    forceRandomDraws({1});
    ASSERT_TRUE(run());
    ASSERT_NE(findText(c.message), nullptr) << c.message;
}

INSTANTIATE_TEST_SUITE_P(Endings, OrderTurnMessages,
                         ::testing::Values(EndingCase{7, "Vallutada tahetakse Alempoisi"},
                                           EndingCase{8, "Vallutada tahetakse Nurmekunda"},
                                           EndingCase{6, "Vallutada tahetakse Virumaad"},
                                           EndingCase{13, "Vallutada tahetakse Sakalat"}));

TEST_F(OrderTurn, AHeldCountyKeepsItsSurvivorsAndTheArmyItsStrength) {
    begin(battleTime);
    state.year = 1208;
    state.month = 3;
    state.armyCounty = 14;
    state.armySoldiers = 300;
    state.counties[14].soldiers = 200;
    drawCampaign();
    ASSERT_TRUE(run());
    EXPECT_EQ(state.counties[14].owner, ownerFree);
    EXPECT_EQ(state.counties[14].soldiers, state.battleEstonians);
    // County and army fight together, 200 and 300 men, so at most ten of the 500 may fall.
    EXPECT_GE(state.battleEstonians, 490);  // the Order had nobody
    EXPECT_EQ(state.armySoldiers, 300);
    EXPECT_EQ(state.armyCounty, 14);
    EXPECT_GT(markerPixels(14), 0) << "the marker stands on the repainted county";
}

TEST_F(OrderTurn, AFallenCountyWithoutTheArmyKeepsItsMenForTheOrder) {
    // The defenders give in at once: most of them live to serve the Order.
    begin("move 270 300\npress left\n" + battleTime);
    state.year = 1208;
    state.month = 3;
    state.orderSoldiers = 2000;
    state.counties[14].soldiers = 300;
    drawCampaign();
    ASSERT_TRUE(run());
    EXPECT_EQ(state.counties[14].owner, ownerOrder);
    EXPECT_EQ(state.orderConquered, 1);
    // The bounds show that the battle cost some men but not most of them, and the next check that
    // these survivors become the garrison.
    EXPECT_GT(state.battleEstonians, 200);
    EXPECT_LT(state.battleEstonians, 300);
    EXPECT_EQ(state.counties[14].soldiers, state.battleEstonians);
    EXPECT_EQ(state.armyCounty, 13);
    EXPECT_EQ(state.armySoldiers, 1);
    EXPECT_GT(markerPixels(13), 0);
    // The pattern cell around the county's seed shows the Order's colours.
    const Point& p = countyFillPoint[14];
    // Clearing the low three bits moves a point to the corner of its 8 by 8 cell: 173 would become
    // 168. The Order's fill is a pattern, so one pixel could miss its colour 14; the whole cell is
    // searched, and none of the free colour 10 may remain.
    const int x = (p.x + 20) & ~7;
    const int y = (p.y + 20) & ~7;
    EXPECT_EQ(countColour(x, y, x + 7, y + 7, 10), 0);
    EXPECT_GT(countColour(x, y, x + 7, y + 7, 14), 0);
}

TEST_F(OrderTurn, TheArmyDrivenOutMustPickAFreeCounty) {
    // Esc, the lost county itself and another of the Order's are refused
    // before Sakala is accepted. The wait lets any battle end first.
    begin("wait 3000\nkey Esc\nkey Enter\nkey Up\nkey Left\nkey Left\nkey Enter\nkey Down\nkey Enter\n");
    state.year = 1208;
    state.month = 3;
    state.orderSoldiers = 2000;
    setAllSoldiers(1000);
    holdForOrder({8});
    // With no men of its own Ugandi has only the army's single man, which makes it the weakest
    // candidate and no match for 2000.
    state.counties[14].soldiers = 0;
    state.armyCounty = 14;
    state.armySoldiers = 1;
    drawCampaign();
    ASSERT_TRUE(run());

    EXPECT_EQ(state.counties[14].owner, ownerOrder);
    EXPECT_EQ(state.orderConquered, 2);
    EXPECT_EQ(state.armyCounty, 13);
    // Whoever survives goes with the army, so the lost county keeps nobody.
    EXPECT_EQ(state.armySoldiers, state.battleEstonians);
    EXPECT_EQ(state.counties[14].soldiers, 0);
    // Four requests: the first and one after each refusal. The refusal itself appears three times,
    // for Esc, for county 14 and for county 8.
    EXPECT_EQ(countText("Vii malev teise maakonda"), 4);
    EXPECT_EQ(countText("See maakond on vallutatud"), 3);
    EXPECT_GT(markerPixels(13), 0);
    EXPECT_EQ(markerPixels(14), 0);
    EXPECT_EQ(markerPixels(8), 0);
}

struct LastCountyCase {
    uint8_t county;
    // The county off which the fleet takes the army aboard. It may be the lost county itself or
    // another one, as 6 is for 5.
    uint8_t coast;
};

void PrintTo(const LastCountyCase& c, std::ostream* os) {
    *os << countyNames[c.county];
}

class OrderTurnLastCounty : public OrderTurn, public ::testing::WithParamInterface<LastCountyCase> {};

TEST_P(OrderTurnLastCounty, TheArmyFleesToTheShipsAndWhoFindsNoPlaceStays) {
    // The defenders give in, so a good many survive the fall.
    const LastCountyCase& c = GetParam();
    begin("move 270 300\npress left\n" + battleTime);
    state.year = 1209;
    state.month = 6;
    state.orderSoldiers = 2000;
    setAllSoldiers(500);
    for (int h = 1; h <= countyCount; ++h)
        if (h != c.county) holdForOrder({h});
    // Only the army's 1000 men defend, and without a fortress the battle is fought in the field,
    // so one script serves each case.
    state.counties[c.county].soldiers = 0;
    state.counties[c.county].hasFortress = 0;
    state.armyCounty = c.county;
    state.armySoldiers = 1000;
    // At thirty men a ship these carry 300, fewer than survive, so some have to stay behind.
    state.ships = 10;
    drawCampaign();
    forceRandomDraws({1});
    ASSERT_TRUE(run());

    EXPECT_EQ(state.counties[c.county].owner, ownerOrder);
    EXPECT_EQ(state.orderConquered, 14);
    EXPECT_EQ(state.armyOnShips, 1);
    EXPECT_EQ(state.fleetPosition, c.coast);
    EXPECT_EQ(state.armyCounty, c.coast);
    EXPECT_GT(state.battleEstonians, 300) << "the survivors fill every ship";
    EXPECT_EQ(state.armySoldiers, 300);
    EXPECT_EQ(state.counties[c.county].soldiers, state.battleEstonians - 300);
    // Those who find no place stay in the fallen county even when the fleet lies off another; the
    // 500 men there must not change.
    if (c.coast != c.county) {
        EXPECT_EQ(state.counties[c.coast].soldiers, 500);
    }

    // The ship has left Saaremaa and nothing marks the army on land.
    const std::vector<uint8_t> shown = screen();
    EXPECT_EQ(differingPixels(shown, freshScreen()), 0);
}

INSTANTIATE_TEST_SUITE_P(Coasts, OrderTurnLastCounty,
                         ::testing::Values(LastCountyCase{14, 14}, LastCountyCase{6, 6}, LastCountyCase{5, 6},
                                           LastCountyCase{4, 3}, LastCountyCase{11, 14}));

TEST_F(OrderTurn, TheArmyAboardOffAFallenCoastKeepsThirtyMenAShipAndTheRestStay) {
    begin("move 270 300\npress left\n" + battleTime);
    state.year = 1208;
    state.month = 3;
    state.orderSoldiers = 2000;
    state.counties[14].soldiers = 200;
    state.armyCounty = 14;
    state.armyOnShips = 1;
    state.fleetPosition = 14;
    // With the county's 200 these make 600 defenders, so more than the 300 the ships can carry may
    // live through the fall.
    state.armySoldiers = 400;
    state.ships = 10;
    drawCampaign();
    ASSERT_TRUE(run());

    EXPECT_EQ(state.counties[14].owner, ownerOrder);
    // An army at sea has lost no ground to stand on, so no new county is asked for and it stays
    // off 14.
    EXPECT_EQ(countText("Vii malev teise maakonda"), 0);
    EXPECT_EQ(state.armyOnShips, 1);
    EXPECT_EQ(state.armyCounty, 14);
    EXPECT_EQ(state.fleetPosition, 14);
    // Stops the test here, because the next two figures hold only when the survivors overfill the
    // ships.
    ASSERT_GT(state.battleEstonians, 300);
    EXPECT_EQ(state.armySoldiers, 300);
    EXPECT_EQ(state.counties[14].soldiers, state.battleEstonians - 300);
    const std::vector<uint8_t> shown = screen();
    EXPECT_EQ(differingPixels(shown, freshScreen()), 0);
}

TEST_F(OrderTurn, EmbarkingLeavesWhoFindsNoPlaceInTheCounty) {
    begin("");
    // Those left behind replace the county's figure and are not added to it: 301 men on ten ships
    // leave 1, not 8. When everyone finds a place, the county's 7 stay. With no ships nobody
    // boards, yet armyOnShips still becomes 1.
    const struct {
        uint16_t ships, army, county;
        uint16_t aboard, left;
    } cases[] = {{10, 300, 7, 300, 7}, {10, 301, 7, 300, 1}, {0, 5, 7, 0, 5}, {3, 0, 7, 0, 7}};
    for (const auto& c : cases) {
        state.armyCounty = 2;
        state.armyOnShips = 0;
        state.ships = c.ships;
        state.armySoldiers = c.army;
        state.counties[2].soldiers = c.county;
        embarkArmy(state);
        EXPECT_EQ(state.armyOnShips, 1);
        EXPECT_EQ(state.armySoldiers, c.aboard) << c.ships << " ships, " << c.army << " men";
        EXPECT_EQ(state.counties[2].soldiers, c.left) << c.ships << " ships, " << c.army << " men";
    }
}

struct GrowthCase {
    const char* what;
    uint16_t army;
    uint16_t order;
    uint8_t conquered;
    // Used in the order soldiers, catapults, towers. The first is not drawn when the army is no
    // more than one man ahead of an equal or empty Order, as in the first two cases.
    std::vector<uint32_t> draws;
    uint16_t soldiers, catapults, towers;
};

void PrintTo(const GrowthCase& c, std::ostream* os) {
    *os << c.what;
}

class OrderTurnGrowth : public OrderTurn, public ::testing::WithParamInterface<GrowthCase> {};

TEST_P(OrderTurnGrowth, FollowsTheArmy) {
    const GrowthCase& c = GetParam();
    begin("");
    state.armySoldiers = c.army;
    state.orderSoldiers = c.order;
    state.orderCatapults = 5;
    state.orderSiegeTowers = 5;
    if (c.conquered == countyCount) {
        for (int h = 1; h <= countyCount; ++h) holdForOrder({h});
        // Puts the date past the first attack, so the attack draw is left out because no county is
        // free and not because it is too early.
        state.year = 1210;
    }
    // One call for each draw, so a later call has to add to the earlier ones and not replace them.
    for (uint32_t d : c.draws) forceRandomDraws({d});
    ASSERT_TRUE(run());
    EXPECT_EQ(state.orderSoldiers, c.soldiers);
    EXPECT_EQ(state.orderCatapults, c.catapults);
    EXPECT_EQ(state.orderSiegeTowers, c.towers);
    EXPECT_EQ(announcement(), "");
}

// With 500 against 100 half the difference is 200, and a draw of 199 gives 299. 65500 and 99 would
// make 65599 and stop at 65535. In the last case the draws 1 and 2 give 6 catapults and 5 towers;
// had an attack draw taken the leading 1, they would be 7 and 6.
INSTANTIATE_TEST_SUITE_P(
    Months, OrderTurnGrowth,
    ::testing::Values(GrowthCase{"an army of one keeps the Order at nothing", 1, 0, 0, {2, 1}, 0, 7, 6},
                      GrowthCase{"equal strength, no gain", 100, 100, 0, {2, 1}, 100, 7, 6},
                      GrowthCase{"half the difference at most", 500, 100, 0, {199, 0, 0}, 299, 5, 5},
                      GrowthCase{"up to 99 once stronger", 100, 101, 0, {99, 2, 1}, 200, 7, 6},
                      GrowthCase{"never past 65535", 100, 65500, 0, {99, 0, 0}, 65535, 5, 5},
                      GrowthCase{"all fourteen held: growth, no attack draw", 1, 0, 14, {1, 2, 1}, 0, 6, 5}));

}  // namespace
