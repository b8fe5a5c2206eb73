// SPDX-License-Identifier: GPL-3.0-or-later
// The month: the date, the income, the main menu's "Pass" and the month's end.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "actions/raid.h"
#include "campaign/campaign.h"
#include "campaign_fixture.h"
#include "pc/random.h"
#include "pc/trace.h"

namespace {

using TurnLoop = CampaignScreen;

// Four Downs and an Enter choose "Pass" in the main menu. A script ending here leaves playCampaign
// waiting in the next month's main menu.
const std::string passKeys = "key Down 4\nkey Enter\n";

TEST_F(TurnLoop, FirstMonthPaysTheIncomeInTwentyStepsAndShowsTheDate) {
    start("");
    EXPECT_FALSE(runToEnd([&] { playCampaign(state); }));  // waits in the main menu

    EXPECT_EQ(state.money, 1000);
    const auto& tones = toneLog();
    // The income of 100 is paid in 20 steps of 5, and each step sounds three tones: 20 x 3 = 60.
    // The loop below therefore reads the log in threes.
    ASSERT_EQ(tones.size(), 60u);
    for (size_t i = 0; i < tones.size(); i += 3) {
        EXPECT_EQ(tones[i].hertz, 7000u);
        EXPECT_EQ(tones[i].milliseconds, 3u);
        EXPECT_EQ(tones[i + 1].hertz, 10000u);
        EXPECT_EQ(tones[i + 1].milliseconds, 10u);
        EXPECT_EQ(tones[i + 2].hertz, 8000u);
        EXPECT_EQ(tones[i + 2].milliseconds, 6u);
    }
    const auto money = textsAt(583, 40);
    ASSERT_EQ(money.size(), 21u);  // every step, then once more with the army
    // Money starts at 900, so step 1 shows 905 and step 20 shows 1000.
    for (int step = 1; step <= 20; ++step) EXPECT_EQ(money[step - 1].text, std::to_string(900 + 5 * step));
    EXPECT_EQ(money.back().text, "1000");

    const auto year = textsAt(580, 320);
    const auto month = textsAt(580, 340);
    ASSERT_EQ(year.size(), 1u);
    ASSERT_EQ(month.size(), 1u);
    EXPECT_EQ(year[0].text, "1205");
    EXPECT_EQ(year[0].colour, 1);
    EXPECT_EQ(month[0].text, "jaanuar");
    EXPECT_EQ(month[0].colour, 1);
    ASSERT_NE(findText("Pass"), nullptr);
}

TEST_F(TurnLoop, PassEndsTheMonthAndShowsTheNext) {
    start(passKeys);
    EXPECT_FALSE(runToEnd([&] { playCampaign(state); }));

    EXPECT_EQ(state.year, 1205);
    EXPECT_EQ(state.month, 2);
    // January left 1000. February's income is drawn at random, but even an income of 0 is paid as
    // one step of 5, so 1005 is the least there can be.
    EXPECT_GE(state.money, 1005);
    const auto month = textsAt(580, 340);
    // Three drawings at one place: January's name, the same name again to wipe it out, then
    // February's.
    ASSERT_EQ(month.size(), 3u);
    EXPECT_EQ(month[0].text, "jaanuar");
    EXPECT_EQ(month[1].text, "jaanuar");
    EXPECT_EQ(month[1].colour, 7);  // erased in the panel's colour
    EXPECT_EQ(month[2].text, "veebruar");
    EXPECT_EQ(month[2].colour, 1);
}

TEST_F(TurnLoop, StateCommandReportsTheRunningCampaign) {
    const std::string path = SIRVETU_BINARY_DIR "/test-shots/turn_loop_first.json";
    // A report left by an earlier run would otherwise satisfy the checks even if this run wrote
    // nothing.
    std::remove(path.c_str());
    start("state turn_loop_first.json\n");
    EXPECT_FALSE(runToEnd([&] { playCampaign(state); }));
    std::ifstream in(path);
    ASSERT_TRUE(in) << "no state written";
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("\"money\":1000"), std::string::npos) << text.str();
    // The comma after the 1 keeps months 10 to 12 from matching.
    EXPECT_NE(text.str().find("\"month\":1,"), std::string::npos) << text.str();
}

// Counts of one colour in the 8x8 pattern cell around a region's seed.
int cellColour(int x, int y, int colour) {
    // Clearing the low three bits rounds down to a multiple of 8: the seed (30, 370) gives the
    // cell from (24, 368) to (31, 375).
    const int x0 = x & ~7;
    const int y0 = y & ~7;
    int n = 0;
    for (int yy = y0; yy < y0 + 8; ++yy)
        for (int xx = x0; xx < x0 + 8; ++xx) n += getPixel(xx, yy) == colour;
    return n;
}

TEST_F(TurnLoop, DecemberLeadsToJanuaryAndRepaintsTheOuterRegions) {
    start("");
    for (int region = 15; region <= 17; ++region) paintCounty(state, region, paintFree);
    // Colour 10 must be there before the year turns, or finding none of it afterwards would prove
    // nothing.
    ASSERT_GT(cellColour(30, 370, 10), 0);
    state.month = 12;
    advanceCalendar(state);

    EXPECT_EQ(state.month, 1);
    EXPECT_EQ(state.year, 1206);
    for (const auto& seed : {std::pair{30, 370}, std::pair{230, 370}}) {
        EXPECT_EQ(cellColour(seed.first, seed.second, 10), 0);
        EXPECT_GT(cellColour(seed.first, seed.second, 14), 0);
    }
    // The third region is repainted too, but in colour 12 where the other two get 14.
    EXPECT_EQ(cellColour(510, 250, 10), 0);
    EXPECT_GT(cellColour(510, 250, 12), 0);
    const auto month = textsAt(580, 340);
    // advanceCalendar only wipes out the old month, in the panel's colour 7. The new name is drawn
    // later in playCampaign, so one text is all there is here.
    ASSERT_EQ(month.size(), 1u);
    EXPECT_EQ(month[0].text, "detsember");
    EXPECT_EQ(month[0].colour, 7);
}

// The year's repaint of the outer lands keeps an army standing on their
// shores in sight, and the map under it grows back with the rest.
TEST_F(TurnLoop, TheNewYearKeepsTheArmyOnAForeignShoreInSight) {
    uint8_t savedMarker[20][20];
    std::memcpy(savedMarker, raidMarkerImage, sizeof raidMarkerImage);
    // With the whole marker in one colour, its pixels can be counted on the screen. The image is
    // shared by the whole program, so it is saved first and put back at the end.
    std::memset(raidMarkerImage, markerColour, sizeof raidMarkerImage);
    for (uint8_t shore = 15; shore <= 17; ++shore) {
        // A uint8_t would be printed as a character, here an unreadable one, so the shore is
        // widened to int.
        SCOPED_TRACE(int{shore});
        start("");
        for (int region = 15; region <= 17; ++region) paintCounty(state, region, paintFree);
        state.month = 12;
        advanceCalendar(state);
        // The reference picture: the same regions and the same turn of the year, with no marker
        // drawn. The second half repeats these steps from a fresh start with the army ashore.
        const std::vector<uint8_t> withoutArmy = screen();

        start("");
        for (int region = 15; region <= 17; ++region) paintCounty(state, region, paintFree);
        state.armyCounty = shore;
        state.armyOnShips = 0;
        const Point& at = raidStartPos[shore];
        drawRaidMarker(state, at.x + 20, at.y + 20);
        state.month = 12;
        advanceCalendar(state);
        // The square runs from 20 to 39 both ways, 20 x 20 = 400 pixels, so the repaint may not
        // cover even one pixel of the marker.
        EXPECT_EQ(countColour(at.x + 20, at.y + 20, at.x + 39, at.y + 39, markerColour), 400);
        // Erasing puts back the map kept from under the marker. It must already hold the new
        // year's colours, or a patch of the old ones would show against the reference.
        eraseRaidMarker(state);
        EXPECT_TRUE(screen() == withoutArmy) << "the map under the army differs";
    }
    std::memcpy(raidMarkerImage, savedMarker, sizeof raidMarkerImage);
}

TEST_F(TurnLoop, OtherMonthsLeaveTheOuterRegionsAlone) {
    start("");
    paintCounty(state, 15, paintFree);
    state.month = 11;
    advanceCalendar(state);
    EXPECT_EQ(state.month, 12);
    EXPECT_EQ(state.year, 1205);
    EXPECT_GT(cellColour(30, 370, 10), 0);
}

TEST_F(TurnLoop, IncomeCostsVirtualTimeOnlyWithTheSoundOn) {
    start("");
    // One step sounds for 3 + 10 + 6 = 19 ms, and 20 steps make 380 ms. With the sound off there
    // are no tones and no waiting, yet the same money is paid.
    for (const auto& [sound, ms, tones] : {std::tuple{1, 380u, 60u}, std::tuple{0, 0u, 0u}}) {
        clearTrace();
        soundOn = static_cast<uint8_t>(sound);
        state.money = 900;
        const uint64_t before = virtualMs();
        payIncome(state);
        EXPECT_EQ(virtualMs() - before, ms) << "sound " << sound;
        EXPECT_EQ(toneLog().size(), tones) << "sound " << sound;
        EXPECT_EQ(state.money, 1000);
    }
    // The switch is global and outlives this test, so it is turned on again.
    soundOn = 1;
}

TEST_F(TurnLoop, IncomeIsPaidInWholeStepsOfFive) {
    struct Case {
        int16_t money, income, after;
    };
    // At least one step is paid, and steps go on until the income is covered: 0, 3 and 5 all give
    // 5, 6 gives 10, and 149 gives 150. Money stops at 32767, the top of int16_t, instead of
    // wrapping to a negative sum; debts are counted up the same way, -100 to -95.
    const Case cases[] = {
        {900, 0, 905},  {900, 3, 905},       {900, 5, 905},     {900, 6, 910},       {900, 149, 1050},
        {-100, 0, -95}, {32760, 100, 32767}, {32767, 0, 32767}, {32700, 149, 32767}, {-32768, 149, -32618},
    };
    start("");
    soundOn = 0;
    for (const Case& c : cases) {
        state.money = c.money;
        state.income = c.income;
        payIncome(state);
        EXPECT_EQ(state.money, c.after) << c.money << " + " << c.income;
    }
    soundOn = 1;
}

TEST_F(TurnLoop, AugustHarvest) {
    struct Case {
        uint16_t r;
        const char* message;
    };
    // Both sides of each limit: below 100 is a failed harvest, above 400 an extraordinary one, and
    // 100 to 400 passes without a message. The message does not change the sum, for r is added in
    // every case.
    const Case cases[] = {
        {0, "Ikaldus !"},
        {99, "Ikaldus !"},
        {100, nullptr},
        {400, nullptr},
        {401, "Erakordne viljasaak !"},
        {499, "Erakordne viljasaak !"},
    };
    start("");
    for (const Case& c : cases) {
        clearTrace();
        state.money = 900;
        harvest(state, c.r);
        EXPECT_EQ(state.money, 900 + c.r);
        // A null message makes the right side false, which compares as a count of 0, and the &&
        // keeps std::string from being built from null.
        EXPECT_EQ(countText("Ikaldus !"), c.message && std::string(c.message) == "Ikaldus !") << c.r;
        EXPECT_EQ(countText("Erakordne viljasaak !"),
                  c.message && std::string(c.message) == "Erakordne viljasaak !")
            << c.r;
        ASSERT_FALSE(textsAt(583, 40).empty());
        EXPECT_EQ(textsAt(583, 40).back().text, std::to_string(900 + c.r));
    }
    state.money = 32700;
    harvest(state, 400);
    // 32700 + 400 = 33100 is past the int16_t range, so the sum is held at 32767.
    EXPECT_EQ(state.money, 32767);
}

TEST_F(TurnLoop, PlagueNeverRaisesACount) {
    start("");
    // Counts of 0 and 1 are where a loss could go below zero: 1 must fall to 0, and 0 must stay as
    // it is.
    state.armySoldiers = 1;
    state.counties[3].soldiers = 0;
    state.counties[5].soldiers = 1;
    state.orderSoldiers = 0;
    const CampaignState before = state;
    plague(state);

    EXPECT_EQ(state.armySoldiers, 0);
    EXPECT_EQ(state.counties[3].soldiers, 0);
    EXPECT_EQ(state.counties[5].soldiers, 0);
    EXPECT_EQ(state.orderSoldiers, 0);
    for (int c = 1; c <= countyCount; ++c) {
        // An empty county cannot lose anyone, so only those with soldiers must show a loss.
        if (before.counties[c].soldiers > 0) {
            EXPECT_LT(state.counties[c].soldiers, before.counties[c].soldiers);
        }
    }
    EXPECT_EQ(countText("Maad on tabanud katk !"), 1);
    ASSERT_FALSE(textsAt(583, 80).empty());
    EXPECT_EQ(textsAt(583, 80).back().text, "0");
}

TEST_F(TurnLoop, PlagueStrikesCountiesOfTheOrderToo) {
    start("");
    state.counties[14].owner = ownerOrder;
    state.orderSoldiers = 500;
    plague(state);
    EXPECT_LT(state.counties[14].soldiers, 200);
    EXPECT_LT(state.orderSoldiers, 500);
}

TEST_F(TurnLoop, RecruitmentAddsUpToNineteenAndStopsAtTheTop) {
    start("");
    const CampaignState before = state;
    recruit(state);
    for (int c = 1; c <= countyCount; ++c) {
        EXPECT_GE(state.counties[c].soldiers, before.counties[c].soldiers);
        EXPECT_LE(state.counties[c].soldiers, before.counties[c].soldiers + 19);
    }
    for (int c = 1; c <= countyCount; ++c) state.counties[c].soldiers = 65530;
    recruit(state);
    // In 16 bits 65530 + 19 would wrap round to 13. A count below 65530 would show that the limit
    // was missed.
    for (int c = 1; c <= countyCount; ++c) EXPECT_GE(state.counties[c].soldiers, 65530) << c;
}

TEST_F(TurnLoop, Storms) {
    struct Case {
        uint16_t ships;
        uint8_t aboard;
        uint16_t men;
        uint16_t k;
        uint16_t shipsAfter;
        uint16_t menAfter;
        const char* message;
    };
    // The ships lost are k, but no more than there are, and the message names the real loss: 2
    // ships with k = 3 lose 2. Men aboard are then cut to 30 for each ship left: 290 men on 9
    // ships become 270, while 200 on 8 ships all fit. An army ashore loses nobody.
    const Case cases[] = {
        {2, 0, 1, 3, 0, 1, "Tormi ajal hukkus 2 laeva !"},
        {0, 0, 1, 2, 0, 1, "Tormi ajal hukkus 0 laeva !"},
        {0, 1, 40, 1, 0, 0, "Tormi ajal hukkus 0 laeva !"},
        {10, 1, 290, 1, 9, 270, "Tormi ajal hukkus üks laev !"},
        {10, 0, 290, 1, 9, 290, "Tormi ajal hukkus üks laev !"},
        {10, 1, 250, 3, 7, 210, "Tormi ajal hukkus 3 laeva !"},
        {10, 1, 200, 2, 8, 200, "Tormi ajal hukkus 2 laeva !"},
        // 30 places a ship: the product needs more than 16 bits here.
        {2200, 1, 65535, 1, 2199, 65535, "Tormi ajal hukkus üks laev !"},
        {2185, 1, 65535, 1, 2184, 65520, "Tormi ajal hukkus üks laev !"},
    };
    start("");
    for (const Case& c : cases) {
        clearTrace();
        state.ships = c.ships;
        state.armyOnShips = c.aboard;
        state.armySoldiers = c.men;
        storm(state, c.k);
        EXPECT_EQ(state.ships, c.shipsAfter) << c.message;
        EXPECT_EQ(state.armySoldiers, c.menAfter) << c.ships << " ships, " << c.men << " men";
        EXPECT_EQ(countText(c.message), 1) << c.message;
        EXPECT_EQ(textsAt(583, 80).empty(), c.men == c.menAfter) << "army figure redrawn only when men drown";
    }
}

TEST_F(TurnLoop, MonthsEndDrawsTheHarvestFirstInAugust) {
    start("");
    soundOn = 0;
    seedRandom(7);
    // Draws ahead what endMonth should draw from the same seed: in August the harvest and then the
    // income, in July the income alone as the first number.
    const uint32_t r = randomBelow(500);
    const uint32_t augustIncome = randomBelow(150);
    seedRandom(7);
    const uint32_t julyIncome = randomBelow(150);

    // The draws above used up the sequence, so it is started again for endMonth to meet the same
    // numbers.
    seedRandom(7);
    state.month = 8;
    endMonth(state);
    // Only the harvest is added here. The income drawn at the month's end is just stored in
    // state.income, for payIncome to pay later.
    EXPECT_EQ(state.money, static_cast<int16_t>(900 + r));
    EXPECT_EQ(state.income, static_cast<int16_t>(augustIncome));
    EXPECT_EQ(state.month, 9);

    seedRandom(7);
    state.month = 7;
    state.money = 900;
    endMonth(state);
    EXPECT_EQ(state.money, 900);  // no harvest in July
    EXPECT_EQ(state.income, static_cast<int16_t>(julyIncome));
    EXPECT_EQ(state.month, 8);
    soundOn = 1;
}

}  // namespace
