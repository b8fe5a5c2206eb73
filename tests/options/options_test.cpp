// SPDX-License-Identifier: GPL-3.0-or-later
// The options menu: the yes/no question, the sound switch, a new campaign on
// the screen of an old one, leaving the game, and coming back to the month.
#include "options/options.h"

#include <cstring>
#include <vector>

#include "actions/raid.h"
#include "assets/picture_files.h"
#include "assets/title_intro.h"
#include "campaign/campaign.h"
#include "campaign/campaign_fixture.h"
#include "pc/trace.h"

namespace {

// Plays scripted keys and clicks into the yes/no dialog, the options menu and the monthly loop,
// then judges the outcome by campaign state, traced text, logged tones and screen pixels. A test
// calls begin() with its script, changes the state, draws the campaign, and passes the call to
// runToEnd(), whose result is false when the script ran out while the call was still waiting for
// input. The sound switch and the two marker images are globals shared by the tests, so what a
// test changes in them has to be put back.
constexpr int raidColour = 11;

class Options : public CampaignScreen {
protected:
    void SetUp() override {
        // Kept for TearDown, because the image is a global that later tests in the same process
        // would otherwise find filled with one flat colour.
        std::memcpy(savedRaidMarker_, raidMarkerImage, sizeof raidMarkerImage);
        std::memset(raidMarkerImage, raidColour, sizeof raidMarkerImage);
    }
    void TearDown() override {
        CampaignScreen::TearDown();
        std::memcpy(raidMarkerImage, savedRaidMarker_, sizeof raidMarkerImage);
    }

    void begin(const std::string& script) {
        start(script);
        // The picture stays in its global once loaded, so later tests in the same process skip
        // this.
        if (shipImage.empty()) {
            uint16_t size = 0;
            int searchResult = 0;
            bool loaded = false;
            std::string error;
            // A failed ASSERT leaves begin() alone: the calling test is marked as failed but runs
            // on.
            ASSERT_TRUE(loadPicture("laev", shipImage, size, searchResult, loaded, error)) << error;
            ASSERT_TRUE(loaded);
        }
    }

    // The campaign screen as play leaves it for this state.
    void drawCampaign() {
        for (int c = 1; c <= countyCount; ++c) paintCounty(state, c, state.counties[c].owner);
        // An army ashore is drawn in one of two ways: in a county by its own marker, and at a
        // place past countyCount, such as 16, by the raid marker at that place's start position
        // moved 20 pixels right and down. An army aboard gets no marker here.
        if (!state.armyOnShips && state.armyCounty >= 1 && state.armyCounty <= countyCount) {
            redrawArmyMarker(state);
        } else if (!state.armyOnShips) {
            const Point& p = raidStartPos[state.armyCounty];
            drawRaidMarker(state, p.x + 20, p.y + 20);
        }
        toggleShip(state, state.fleetPosition);
        showMoney(state);
        showArmy(state);
        showDate(state, 1);
        // Emptied last, so that text found later comes from the call under test and not from this
        // drawing.
        clearTrace();
    }

    // A new campaign drawn on a clean screen, as the first month shows it
    // with its menu cleared.
    std::vector<uint8_t> freshNewGame() {
        // Builds the reference picture from a separate state but on the one shared screen, which
        // it clears. A caller must copy its own screen before calling this.
        CampaignState fresh{};
        newGame(fresh);
        clearDevice();
        std::string error;
        EXPECT_TRUE(mainScreen(error)) << error;
        showStatus("");
        for (int c = 1; c <= countyCount; ++c) paintCounty(fresh, c, fresh.counties[c].owner);
        redrawArmyMarker(fresh);
        toggleShip(fresh, fresh.fleetPosition);
        showMoney(fresh);
        showArmy(fresh);
        showDate(fresh, 1);
        return screen();
    }

    static int differingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        int n = 0;
        // Compares over the shorter of the two lengths, so both arguments should be whole screens.
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
        return n;
    }

    static bool toneLogged(unsigned hertz, unsigned ms) {
        for (const ToneEvent& t : toneLog())
            if (t.hertz == hertz && t.milliseconds == ms) return true;
        return false;
    }

private:
    // Must stay at least as large as raidMarkerImage, since both copies take their length from
    // that array and not from this one.
    uint8_t savedRaidMarker_[20][20]{};
};

struct Answer {
    const char* what;
    std::string script;
    bool yes;
};

// GoogleTest finds this by argument type and prints the case's description in place of its raw
// bytes.
void PrintTo(const Answer& a, std::ostream* os) {
    *os << a.what;
}

class ConfirmAnswers : public Options, public ::testing::WithParamInterface<Answer> {};

TEST_P(ConfirmAnswers, KeysAndClicks) {
    const Answer& a = GetParam();
    begin(a.script);
    // Gives the dialog a picture to cover, so that a window left open or badly restored shows up
    // as differing pixels.
    paintMap();
    const std::vector<uint8_t> before = screen();
    // Starts as the opposite of the expected answer, so a dialog whose answer never arrives cannot
    // pass.
    bool yes = !a.yes;
    ASSERT_TRUE(runToEnd([&] { yes = confirmDialog(); })) << "still asking when the script ran out";
    EXPECT_EQ(yes, a.yes);
    EXPECT_EQ(differingPixels(before, screen()), 0) << "the window is not closed";
}

// Enter gives the lit answer, and each arrow swaps the light, so two arrows end on no again.
// Capital H, K, M and P have the codes 72, 75, 77 and 80, which DOS sends as the second byte of
// the arrow keys, and so they act as arrows. In the left-half case the press lights Jah, Right
// moves the light back to Ei, and Enter then answers no.
INSTANTIATE_TEST_SUITE_P(
    Dialog, ConfirmAnswers,
    ::testing::Values(
        Answer{"Enter at once is no", "key Enter\n", false}, Answer{"Esc is no", "key Esc\n", false},
        Answer{"Left", "key Left\nkey Enter\n", true}, Answer{"Right", "key Right\nkey Enter\n", true},
        Answer{"Up", "key Up\nkey Enter\n", true}, Answer{"Down", "key Down\nkey Enter\n", true},
        Answer{"two arrows", "key Up\nkey Down\nkey Enter\n", false},
        Answer{"capital H", "key H\nkey Enter\n", true}, Answer{"capital K", "key K\nkey Enter\n", true},
        Answer{"capital M", "key M\nkey Enter\n", true}, Answer{"capital P", "key P\nkey Enter\n", true},
        Answer{"other letters do nothing", "key h\nkey a\nkey Enter\n", false},
        Answer{"Esc on yes is no", "key Left\nkey Esc\n", false},
        Answer{"one click on Jah", "click 290 250\n", true},
        Answer{"one click on Ei with Jah lit", "key Left\nclick 360 250\n", false},
        Answer{"a press on the left half only moves the highlight",
               "move 300 275\npress left\nmove 100 100\nrelease left\nkey Right\nkey Enter\n", false},
        Answer{"released away from Jah, then Enter", "move 250 250\npress left\nrelease left\nkey Enter\n",
               true},
        Answer{"right button", "key Left\npress right\nrelease right\n", false}));

TEST_F(Options, DialogOpensOnEiAndClicksAtEveryKey) {
    begin("key Left\nkey Right\nkey Enter\n");
    paintMap();
    bool yes = true;
    ASSERT_TRUE(runToEnd([&] { yes = confirmDialog(); }));
    EXPECT_FALSE(yes);
    EXPECT_TRUE(drawnAs("Kas oled kindel ?", {.x = 320, .size = 2}));
    const auto ei = textsAt(345, 240);
    const auto jah = textsAt(275, 240);
    // Both labels are drawn once on opening and once more for each of the two arrows, which makes
    // three.
    ASSERT_EQ(ei.size(), 3u);
    ASSERT_EQ(jah.size(), 3u);
    EXPECT_EQ(ei[0].colour, 14);
    EXPECT_EQ(jah[0].colour, 1);
    EXPECT_EQ(ei[1].colour, 1);
    EXPECT_EQ(jah[1].colour, 14);
    int clicks = 0;
    // Two arrows and the Enter give three clicks of 100 Hz for 1 ms.
    for (const ToneEvent& t : toneLog()) clicks += t.hertz == 100 && t.milliseconds == 1;
    EXPECT_EQ(clicks, 3);
}

struct SoundCase {
    uint8_t before;
    const char* message;
    bool tones;
};

class OptionsSound : public Options, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(OptionsSound, HeliSwitchesAndSaysSo) {
    const SoundCase& c = GetParam();
    // Heli is the second item and the way out the sixth. The menu keeps its place after the
    // switch, so four more steps down reach the exit.
    begin("key Down\nkey Enter\nkey Down 4\nkey Enter\n");
    soundOn = c.before;
    drawCampaign();
    ASSERT_TRUE(runToEnd([&] { optionsMenu(state); }));
    EXPECT_EQ(soundOn, c.before ? 0 : 1);
    EXPECT_NE(findText(c.message), nullptr) << c.message;
    // Both tones are expected when the sound comes on and neither when it goes off.
    EXPECT_EQ(toneLogged(1000, 25), c.tones);
    EXPECT_EQ(toneLogged(500, 5), c.tones);
    // Back to on for the tests that follow, since the switch is a global.
    soundOn = 1;
}

INSTANTIATE_TEST_SUITE_P(Heli, OptionsSound,
                         ::testing::Values(SoundCase{1, "Heli on välja lülitatud", false},
                                           SoundCase{0, "Heli on sisse lülitatud", true}));

struct OldArmy {
    const char* what;
    uint8_t armyCounty;
    uint8_t aboard;
    uint8_t fleetPosition;
};

void PrintTo(const OldArmy& o, std::ostream* os) {
    *os << o.what;
}

class OptionsNewGame : public Options, public ::testing::WithParamInterface<OldArmy> {};

TEST_P(OptionsNewGame, ShowsTheNewCampaignAndNothingOfTheOld) {
    const OldArmy& o = GetParam();
    begin("key Enter\nkey Left\nkey Enter\nkey Down 5\nkey Enter\n");
    // These values all differ from a new game's, so anything that survives the restart is caught
    // below.
    state.money = 4321;
    state.armySoldiers = 250;
    state.year = 1210;
    state.month = 10;
    for (int c : {2, 3, 6, 10, 12, 14}) state.counties[c].owner = ownerOrder;
    state.orderConquered = 6;
    state.counties[7].hasFortress = 1;
    state.armyCounty = o.armyCounty;
    state.armyOnShips = o.aboard;
    state.fleetPosition = o.fleetPosition;
    drawCampaign();
    // The old campaign's raids have stripped every loot dot of the map, in
    // Russia's north as everywhere else.
    toggleShip(state, state.fleetPosition);
    // Done with the ship toggled off, so that its own pixels are not recoloured and the second
    // toggle puts it back whole.
    for (int y = 0; y < 380; ++y)
        for (int x = 0; x < 520; ++x)
            if (getPixel(x, y) == 12 || getPixel(x, y) == 14) putPixel(x, y, 7);
    toggleShip(state, state.fleetPosition);
    ASSERT_TRUE(runToEnd([&] { optionsMenu(state); }));

    EXPECT_EQ(state.money, 900);
    EXPECT_EQ(state.armySoldiers, 1);
    EXPECT_EQ(state.armyCounty, 13);
    EXPECT_EQ(state.armyOnShips, 0);
    EXPECT_EQ(state.fleetPosition, 1);
    EXPECT_EQ(state.orderConquered, 0);
    EXPECT_EQ(state.year, 1205);
    EXPECT_EQ(state.month, 1);
    for (int c = 1; c <= countyCount; ++c) EXPECT_EQ(state.counties[c].owner, ownerFree) << c;
    EXPECT_EQ(soundOn, 1);
    // Copied first, because freshNewGame() clears the screen it is compared with.
    const std::vector<uint8_t> shown = screen();
    EXPECT_EQ(differingPixels(shown, freshNewGame()), 0);
}

INSTANTIATE_TEST_SUITE_P(Army, OptionsNewGame,
                         ::testing::Values(OldArmy{"in Nurmekund, the marker over the border", 8, 0, 10},
                                           OldArmy{"in Sakala", 13, 0, 1},
                                           OldArmy{"aboard off Virumaa", 6, 1, 6},
                                           OldArmy{"on the southern shore", 16, 0, 16},
                                           OldArmy{"on the eastern shore, fleet elsewhere", 15, 0, 12},
                                           OldArmy{"aboard off the Order's land", 17, 1, 17}));

TEST_F(Options, AnsweringNoKeepsTheCampaign) {
    // Both questions are answered with a bare Enter, which is no: first for the new game, then,
    // four items down, for leaving. One more step down reaches the exit.
    begin("key Enter\nkey Enter\nkey Down 4\nkey Enter\nkey Enter\nkey Down\nkey Enter\n");
    state.money = 4321;
    state.armyCounty = 2;
    drawCampaign();
    const std::vector<uint8_t> before = screen();
    ASSERT_TRUE(runToEnd([&] { optionsMenu(state); }));
    EXPECT_EQ(state.money, 4321);
    EXPECT_EQ(state.armyCounty, 2);
    EXPECT_EQ(state.quitRequested, 0);
    EXPECT_EQ(findText("Nägemiseni !"), nullptr);
    // Only the menu column changed; it is cleared on the way out.
    EXPECT_EQ(differingPixels(before, screen()), 0);
}

TEST_F(Options, VäljumineSaysGoodbyeAndLeavesItShown) {
    begin("key Down 4\nkey Enter\nkey Left\nkey Enter\n");
    drawCampaign();
    ASSERT_TRUE(runToEnd([&] { optionsMenu(state); }));
    EXPECT_EQ(state.quitRequested, 1);
    EXPECT_TRUE(drawnAs("Nägemiseni !", {.x = 320, .y = 220, .colour = 14, .size = 4}));
    // The trace shows that the text was drawn; counting pixels shows that it is still visible
    // after the menu has returned.
    EXPECT_GT(countColour(250, 230, 390, 250, 14), 0) << "the farewell is on the screen";
    EXPECT_GT(countColour(220, 220, 420, 260, 3), 0) << "in its window";
}

// The month as the loop plays it: the main menu's "Valikud" is its sixth item.
const std::string toOptions = "key Down 5\nkey Enter\n";

TEST_F(Options, TheMenuCanBeLeftAndEnteredAgainInTheSameMonth) {
    // The main menu keeps its choice between visits: Enter alone goes back in.
    const std::string leave = "key Down 5\nkey Enter\n";
    begin(toOptions + leave + "key Enter\n" + leave +
          "key Enter\nkey Down\nkey Enter\nkey Down 4\nkey Enter\n");
    EXPECT_FALSE(runToEnd([&] { playCampaign(state); }));  // waits in the main menu
    EXPECT_EQ(state.month, 1);
    EXPECT_EQ(state.year, 1205);
    EXPECT_EQ(state.money, 1000);
    EXPECT_EQ(state.monthOver, 0);
    // The switch is thrown during the third visit, so this also proves that the menu opened again
    // after being left twice.
    EXPECT_EQ(soundOn, 0);
    soundOn = 1;
}

TEST_F(Options, ANewGameGoesOnInJanuary1205WithoutIncome) {
    // The first choice carries play on into February, so the new game has to turn the date back
    // and not merely leave it alone.
    begin("key Down 4\nkey Enter\nwait 1000\n" + toOptions +
          "key Enter\nkey Left\nkey Enter\nkey Down 5\nkey Enter\n");
    EXPECT_FALSE(runToEnd([&] { playCampaign(state); }));
    EXPECT_EQ(state.month, 1);
    EXPECT_EQ(state.year, 1205);
    // A new game's plain 900, where the test above ends the same month with 1000.
    EXPECT_EQ(state.money, 900);
    EXPECT_EQ(state.quitRequested, 0);
    const auto year = textsAt(580, 320);
    const auto month = textsAt(580, 340);
    ASSERT_FALSE(year.empty());
    ASSERT_FALSE(month.empty());
    // The date has been drawn more than once by now, so the last drawing is the one that counts.
    EXPECT_EQ(year.back().text, "1205");
    EXPECT_EQ(year.back().colour, 1);
    EXPECT_EQ(month.back().text, "jaanuar");
    EXPECT_EQ(month.back().colour, 1);
    // No stroke of February's date is left in the panel.
    const std::vector<uint8_t> shown = screen();
    // Wipes the panel and draws the date alone; a stroke left over from an earlier date would make
    // the two pictures differ.
    setFillStyle(SolidFill, 7);
    bar(530, 320, 635, 365);
    showDate(state, 1);
    EXPECT_EQ(differingPixels(shown, screen()), 0);
}

TEST_F(Options, VäljumineEndsTheCampaignWithoutTheMonthsEnd) {
    begin(toOptions + "key Down 4\nkey Enter\nkey Left\nkey Enter\n");
    ASSERT_TRUE(runToEnd([&] { playCampaign(state); }));
    EXPECT_EQ(state.quitRequested, 1);
    EXPECT_EQ(state.month, 1);
    EXPECT_EQ(state.income, 100);  // no new income was drawn
    EXPECT_NE(findText("Nägemiseni !"), nullptr);
}

}  // namespace
