// SPDX-License-Identifier: GPL-3.0-or-later
// "Vaatamine": the three reports and leaving them.
#include "campaign/overview.h"

#include "campaign_fixture.h"
#include "pc/trace.h"

namespace {

using Overview = CampaignScreen;

// These scripts count from the first menu entry. The menu stays on the entry last chosen, so a
// script that follows another has to count from there.
const std::string realm = "key Enter\n";
const std::string order = "key Down\nkey Enter\n";
const std::string county = "key Down 2\nkey Enter\n";

// The last text drawn at (x, y) in colour 15, size 1 and right-aligned, as
// the reports draw their figures.
std::string figureAt(int x, int y, int size = 1) {
    const TextEvent* last = nullptr;
    for (const TextEvent& e : textLog())
        if (e.x == x && e.y == y) last = &e;
    // Problems come back as text, so a failed comparison prints what was wrong. "(nothing)" also
    // serves as the expected value where a report must leave a place empty.
    if (!last) return "(nothing)";
    if (last->colour != 15 || last->size != size || last->horiz != RightText)
        return "(wrong style) " + last->text;
    return utf8FromCp437(last->text);
}

TEST_F(Overview, RealmOfANewCampaign) {
    start(realm);
    paintMap();
    EXPECT_FALSE(runToEnd([&] { overviewMenu(state); }));  // the report stays open
    // Figures for the counties end at x 250 and those for the army at x 320; each kind has its own
    // row, 20 pixels apart.
    EXPECT_EQ(figureAt(250, 340), "1490");
    EXPECT_EQ(figureAt(250, 360), "10");
    EXPECT_EQ(figureAt(250, 380), "28");
    EXPECT_EQ(figureAt(320, 340), "1");
    EXPECT_EQ(figureAt(320, 360), "0");
    EXPECT_EQ(figureAt(320, 380), "0");
    EXPECT_EQ(figureAt(320, 400), "35");
    EXPECT_EQ(figureAt(250, 420), "3");
    EXPECT_EQ(figureAt(250, 400), "(nothing)");  // no county figure for ships
    EXPECT_EQ(figureAt(320, 420), "(nothing)");  // and no army figure for fortresses
    EXPECT_TRUE(drawnAs("Maakonnad  Malev", {.x = 170, .y = 320, .colour = 15}));
    EXPECT_TRUE(drawnAs("Sõdurid", {.x = 40, .y = 340, .colour = 1, .horiz = LeftText}));
    EXPECT_GT(countColour(40, 310, 320, 450, 3), 1000);  // the window is open
}

TEST_F(Overview, RealmLeavesOutTheOrdersCounties) {
    start(realm);
    state.counties[1].owner = ownerOrder;   // 100 men, 10 catapults, 3 towers
    state.counties[13].owner = ownerOrder;  // 180 men, a fortress
    state.fortressCount = 4;
    state.armySoldiers = 60000;
    paintMap();
    EXPECT_FALSE(runToEnd([&] { overviewMenu(state); }));
    // 1490 less the 100 and 180 men of the two lost counties. The towers fall from 28 to 23: three
    // go with county 1 and two with county 13.
    EXPECT_EQ(figureAt(250, 340), "1210");
    EXPECT_EQ(figureAt(250, 360), "0");
    EXPECT_EQ(figureAt(250, 380), "23");
    EXPECT_EQ(figureAt(250, 420), "4");  // fallen fortresses still count
    EXPECT_EQ(figureAt(320, 340), "60000");
}

// Fourteen counties of 60000 men make 840000, which sixteen bits would cut to 53568; 14 times
// 65535 catapults make 917490.
TEST_F(Overview, RealmSumsPastSixteenBitsAreShownWhole) {
    start(realm);
    for (int c = 1; c <= countyCount; ++c) {
        state.counties[c].soldiers = 60000;
        state.counties[c].catapults = 65535;
    }
    paintMap();
    EXPECT_FALSE(runToEnd([&] { overviewMenu(state); }));
    EXPECT_EQ(figureAt(250, 340), "840000");
    EXPECT_EQ(figureAt(250, 360), "917490");
}

TEST_F(Overview, OrderShowsItsOwnArmyOnly) {
    start(order);
    state.counties[6].owner = ownerOrder;
    // Set by hand because the owner is written directly above; the report's last row shows this
    // number.
    state.orderConquered = 1;
    state.orderSoldiers = 345;
    state.orderCatapults = 6;
    state.orderSiegeTowers = 2;
    paintMap();
    EXPECT_FALSE(runToEnd([&] { overviewMenu(state); }));
    EXPECT_TRUE(drawnAs("Ordu", {.x = 250, .y = 340, .horiz = RightText}));
    EXPECT_EQ(figureAt(250, 360), "345");
    EXPECT_EQ(figureAt(250, 380), "6");
    EXPECT_EQ(figureAt(250, 400), "2");
    EXPECT_EQ(figureAt(250, 420), "1");
    EXPECT_EQ(countText("200"), 0);  // Virumaa's men are not the Order's
    ASSERT_NE(findText("Vallutatud maakondi"), nullptr);
}

TEST_F(Overview, CountyHeldByTheOrder) {
    // From Sakala, Left goes to Läänemaa.
    start(county + "key Left\nkey Enter\n");
    state.counties[2].owner = ownerOrder;
    state.counties[2].soldiers = 77;
    paintMap();
    EXPECT_FALSE(runToEnd([&] { overviewMenu(state); }));
    EXPECT_EQ(state.pickedCounty, 2);
    EXPECT_EQ(figureAt(240, 318, 2), "Läänemaa");
    // The leading blank is part of the drawn text and the comparison is exact, here as for the
    // free county in the next test.
    EXPECT_EQ(figureAt(240, 340), " vallutatud");
    EXPECT_EQ(figureAt(240, 360), "77");
    EXPECT_EQ(figureAt(240, 380), "0");
    EXPECT_EQ(figureAt(240, 400), "2");
    EXPECT_TRUE(drawnAs("Linnus on", {.x = 40, .y = 420}));
}

TEST_F(Overview, CountyMustBeChosenAndStartsWhereTheArmyIs) {
    // After the county entry is chosen, Esc and the right button each cancel the choice and bring
    // it back; only the last Enter accepts a county.
    start(county + "key Esc\npress right\nrelease right\nkey Enter\n");
    state.armyCounty = 16;  // on a foreign shore: the choice starts on Ugandi
    paintMap();
    EXPECT_FALSE(runToEnd([&] { overviewMenu(state); }));
    EXPECT_EQ(state.pickedCounty, 14);
    EXPECT_EQ(figureAt(240, 318, 2), "Ugandi");
    EXPECT_EQ(figureAt(240, 340), "     vaba");
    EXPECT_EQ(figureAt(240, 360), "200");
    ASSERT_NE(findText("Linnust pole"), nullptr);
    EXPECT_EQ(countText("Vali maa"), 3);  // asked again after each cancel
}

TEST_F(Overview, ContinuingClosesTheOpenReport) {
    // Leaving is the fourth entry, so it is three steps down from the realm, two from the Order
    // and one from the county. The county report needs one more Enter first, to accept the county.
    const std::pair<std::string, std::string> cases[] = {
        {realm, "key Down 3\nkey Enter\n"},
        {order, "key Down 2\nkey Enter\n"},
        {county + "key Enter\n", "key Down\nkey Enter\n"},
    };
    for (const auto& [report, leave] : cases) {
        start(report + leave);
        paintMap();
        // Copied with the map painted and no report open, so equality at the end means that
        // closing the report put back what lay under it.
        const auto before = screen();
        ASSERT_TRUE(runToEnd([&] { overviewMenu(state); }));
        EXPECT_EQ(state.leaveSubmenu, 1);
        EXPECT_TRUE(screen() == before) << report;
    }
}

TEST_F(Overview, EachChoiceReplacesTheLastReport) {
    // Goes down the menu one entry at a time: realm, Order, county, an Enter to accept the county
    // offered, then the entry that leaves.
    start(realm + order + "key Down\nkey Enter\nkey Enter\nkey Down\nkey Enter\n");
    paintMap();
    const auto before = screen();
    ASSERT_TRUE(runToEnd([&] { overviewMenu(state); }));
    EXPECT_TRUE(screen() == before);
    // Each heading is drawn once, so opening the next report does not draw an earlier one again.
    EXPECT_EQ(countText("Ordu"), 1);
    EXPECT_EQ(countText("Maakonnad  Malev"), 1);
    EXPECT_EQ(countText("Maakond:"), 1);
}

TEST_F(Overview, EscDoesNotLeave) {
    start("key Esc\npress right\nrelease right\n");
    paintMap();
    // Neither Esc nor the right button ends the menu, so the script runs out while it is still
    // waiting and leaveSubmenu stays 0.
    EXPECT_FALSE(runToEnd([&] { overviewMenu(state); }));
    EXPECT_EQ(state.leaveSubmenu, 0);
}

}  // namespace
