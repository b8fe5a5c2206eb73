// SPDX-License-Identifier: GPL-3.0-or-later
// The open-field battle on the headless machine: rounds driven by scripted
// keys and mouse, fixed fight pictures and turns, the virtual clock.
#include "battles/field_battle.h"

#include <ostream>
#include <string>
#include <vector>

#include "assets/picture_files.h"
#include "assets/title_intro.h"
#include "backends/testing.h"
#include "campaign/campaign_fixture.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/mouse.h"
#include "pc/random.h"
#include "pc/testing.h"
#include "pc/trace.h"

namespace {

// The arena's inside, within its inner frame line.
constexpr int arenaLeft = 166, arenaRight = 374, arenaTop = 189, arenaBottom = 244;

struct Snapshot {
    std::vector<uint8_t> pixels;
    bool pointerShown;
    int pixel(int x, int y) const { return pixels[y * screenWidth + x]; }
};
std::vector<Snapshot> snapshots;

std::string takeSnapshot() {
    snapshots.push_back({std::vector<uint8_t>(framebuffer(), framebuffer() + screenWidth * screenHeight),
                         mouseCursorVisible()});
    return "{}";
}

int pictureWidth(const PictureBuffer& p) {
    return (p[0] | p[1] << 8) + 1;
}
int pictureHeight(const PictureBuffer& p) {
    return (p[2] | p[3] << 8) + 1;
}
int picturePixel(const PictureBuffer& p, int x, int y) {
    const uint8_t pair = p[4 + static_cast<size_t>(y * ((pictureWidth(p) + 1) / 2) + x / 2)];
    return x % 2 == 0 ? pair >> 4 : pair & 15;
}

// The first pixel where the screen differs from picture k placed at (x, y),
// or "" when it is there whole.
std::string pictureMismatch(const Snapshot& s, int k, int x, int y) {
    const PictureBuffer& p = fightPictures[k];
    for (int row = 0; row < pictureHeight(p); ++row)
        for (int col = 0; col < pictureWidth(p); ++col)
            if (s.pixel(x + col, y + row) != picturePixel(p, col, row))
                return "picture " + std::to_string(k) + " at x " + std::to_string(x) + ": pixel (" +
                       std::to_string(x + col) + ", " + std::to_string(y + row) + ") is " +
                       std::to_string(s.pixel(x + col, y + row));
    return "";
}

// Pixels of the arena that are not black, outside the picture placed at x.
int litOutsidePicture(const Snapshot& s, int pictureX, int k) {
    const PictureBuffer& p = fightPictures[k];
    int lit = 0;
    for (int y = arenaTop; y <= arenaBottom; ++y)
        for (int x = arenaLeft; x <= arenaRight; ++x) {
            const bool inPicture =
                x >= pictureX && x < pictureX + pictureWidth(p) && y >= 192 && y < 192 + pictureHeight(p);
            lit += !inPicture && s.pixel(x, y) != 0;
        }
    return lit;
}

void forceDraws(const std::vector<uint32_t>& draws) {
    for (uint32_t d : draws) forceRandomDraws({d});
}

class FieldBattle : public CampaignScreen {
protected:
    // The battle polls the keyboard all through, so the script ends in a
    // long wait rather than running out mid-battle.
    void begin(const std::string& script, uint16_t estonians, uint16_t order) {
        start(script + "wait 100000\n");
        for (uint16_t k = 1; k <= 5; ++k) {
            uint16_t size = 0;
            int searchResult = 0;
            bool loaded = false;
            std::string error;
            ASSERT_TRUE(
                loadPicture("vehkl" + intToText(k), fightPictures[k], size, searchResult, loaded, error))
                << error;
            ASSERT_TRUE(loaded) << "vehkl" << k;
        }
        snapshots.clear();
        setStateReporter(takeSnapshot);
        state.battleEstonians = estonians;
        state.orderSoldiers = order;
    }

    void TearDown() override {
        setStateReporter(nullptr);
        CampaignScreen::TearDown();
    }

    bool fight() {
        return runToEnd([&] { fieldBattle(state); });
    }

    // One round from `front` on the running battle; state.battleResult as
    // the battle keeps it while it runs.
    bool round(BattleFront& front) {
        state.battleResult = 2;
        return runToEnd([&] { fightRound(state, front); });
    }

    // Each round writes the Estonian count once more over the set-up's.
    static int roundsFought() { return static_cast<int>(drawnCounts(185).size()) - 1; }

    static std::vector<std::string> drawnCounts(int x) {
        std::vector<std::string> drawn;
        for (const TextEvent& e : textsAt(x, 280))
            if (e.colour == 15) drawn.push_back(e.text);
        return drawn;
    }
};

// --- How a battle ends -------------------------------------------------------

struct Ending {
    uint16_t estonians, order;
    std::vector<uint32_t> draws;  // picture k - 1, then the turn draw, each round
    uint8_t result;
    uint16_t estoniansLeft, orderLeft;
    int rounds;
};

void PrintTo(const Ending& e, std::ostream* os) {
    *os << e.estonians << " Estonians against " << e.order;
}

class FieldBattleEnding : public FieldBattle, public ::testing::WithParamInterface<Ending> {};

TEST_P(FieldBattleEnding, ResultSurvivorsAndRounds) {
    const Ending& e = GetParam();
    begin("", e.estonians, e.order);
    forceDraws(e.draws);
    ASSERT_TRUE(fight()) << "the battle was still on when the script ran out";
    EXPECT_EQ(state.battleResult, e.result);
    EXPECT_EQ(state.battleEstonians, e.estoniansLeft);
    EXPECT_EQ(state.orderSoldiers, e.orderLeft);
    EXPECT_EQ(roundsFought(), e.rounds);
}

// Giving ground under picture 1 costs the Estonians 1 and the Order 10.
INSTANTIATE_TEST_SUITE_P(Counts, FieldBattleEnding,
                         ::testing::Values(
                             // the Order's end test comes first, so the Estonians' overrides it
                             Ending{1, 1, {0, 0}, 1, 0, 1, 1}, Ending{0, 0, {0, 0}, 1, 0, 0, 1},
                             Ending{6, 3, {4, 0}, 1, 1, 1, 1},  // picture 5 brings both to 1 at once
                             Ending{0, 50, {0, 0}, 1, 0, 40, 1},
                             // the Order short of men from the start still fights one round
                             Ending{50, 1, {0, 0}, 0, 49, 1, 1}, Ending{50, 0, {0, 0}, 0, 49, 0, 1},
                             Ending{50, 11, {0, 0}, 0, 49, 1, 1},
                             Ending{12, 30, {0, 0, 0, 0, 0, 0}, 0, 9, 0, 3}));

// --- Losses --------------------------------------------------------------------

struct Loss {
    int8_t dir;
    uint16_t estonians, order;
    uint32_t k;
    uint16_t estoniansLeft, orderLeft;
};

void PrintTo(const Loss& l, std::ostream* os) {
    *os << (l.dir > 0 ? "advancing " : "giving ground ") << l.estonians << " against " << l.order
        << " under picture " << l.k;
}

class FieldBattleLoss : public FieldBattle, public ::testing::WithParamInterface<Loss> {};

TEST_P(FieldBattleLoss, ASidePaysInFullOrNotAtAll) {
    const Loss& l = GetParam();
    begin("", l.estonians, l.order);
    forceDraws({l.k - 1, 0});
    BattleFront front{60, l.dir, static_cast<uint8_t>(l.dir > 0 ? 2 : 1), l.estonians, l.order};
    ASSERT_TRUE(round(front));
    EXPECT_EQ(state.battleEstonians, l.estoniansLeft);
    EXPECT_EQ(state.orderSoldiers, l.orderLeft);
}

INSTANTIATE_TEST_SUITE_P(Tables, FieldBattleLoss,
                         ::testing::Values(
                             // 5 advancing Estonians cannot pay 10, 8 or 6
                             Loss{+1, 5, 100, 1, 5, 99}, Loss{+1, 5, 100, 2, 5, 98},
                             Loss{+1, 5, 100, 3, 5, 97}, Loss{+1, 5, 100, 4, 1, 96},
                             Loss{+1, 5, 100, 5, 3, 95},
                             // giving ground the other way round
                             Loss{-1, 2, 7, 1, 1, 7}, Loss{-1, 2, 7, 2, 0, 7}, Loss{-1, 2, 7, 3, 2, 1},
                             Loss{-1, 40, 40, 5, 35, 38}, Loss{+1, 4, 4, 4, 0, 0}));

// --- The front's direction -------------------------------------------------------

struct Steer {
    int8_t pos, dir;
    uint8_t choice;
    std::string script;
    uint32_t turnDraw;
    int8_t posAfter, dirAfter;
    uint8_t choiceAfter;
    size_t drawsLeft;  // a turn forced at an end draws nothing
};

void PrintTo(const Steer& s, std::ostream* os) {
    *os << "at " << int(s.pos) << " moving " << int(s.dir) << " with item " << int(s.choice) << ", script {"
        << s.script << "}, turn draw " << s.turnDraw;
}

class FieldBattleSteer : public FieldBattle, public ::testing::WithParamInterface<Steer> {};

TEST_P(FieldBattleSteer, DirectionAndHighlight) {
    const Steer& s = GetParam();
    begin(s.script, 100, 100);
    forceDraws({0, s.turnDraw});
    BattleFront front{s.pos, s.dir, s.choice, 100, 100};
    ASSERT_TRUE(round(front));
    EXPECT_EQ(front.frontPos, s.posAfter);
    EXPECT_EQ(front.frontDir, s.dirAfter);
    EXPECT_EQ(front.battleChoice, s.choiceAfter);
    EXPECT_EQ(forcedDrawsLeft(), s.drawsLeft);
}

INSTANTIATE_TEST_SUITE_P(ArenaEnds, FieldBattleSteer,
                         ::testing::Values(
                             // at the left end giving ground is refused, one step in it is not
                             Steer{0, +1, 2, "key Up\n", 0, 1, +1, 1, 0},
                             Steer{5, +1, 2, "key Up\n", 0, 4, -1, 1, 0},
                             Steer{125, -1, 1, "key Down\n", 0, 124, -1, 2, 0},
                             Steer{120, -1, 1, "key Down\n", 0, 121, +1, 2, 0},
                             // reaching an end turns the front without a draw, the highlight with it
                             Steer{1, -1, 1, "", 7, 0, +1, 2, 1}, Steer{124, +1, 2, "", 7, 125, -1, 1, 1}));

INSTANTIATE_TEST_SUITE_P(RandomTurns, FieldBattleSteer,
                         ::testing::Values(Steer{60, -1, 1, "", 4, 59, +1, 2, 0},
                                           Steer{60, +1, 2, "", 4, 61, -1, 1, 0},
                                           Steer{60, -1, 1, "", 3, 59, -1, 1, 0}));

// Item 3 keeps the direction; any key applies the rule again.
INSTANTIATE_TEST_SUITE_P(
    Keys, FieldBattleSteer,
    ::testing::Values(
        Steer{60, -1, 1, "key Up\n", 0, 59, -1, 3, 0}, Steer{60, +1, 2, "key Up\n", 0, 59, -1, 1, 0},
        Steer{60, -1, 3, "key Down\n", 0, 59, -1, 1, 0}, Steer{60, -1, 1, "key Down\n", 0, 61, +1, 2, 0},
        Steer{60, +1, 3, "key Down\nkey Down\n", 0, 61, +1, 2, 0},
        Steer{60, -1, 1, "key H\n", 0, 59, -1, 3, 0}, Steer{60, -1, 1, "key P\n", 0, 61, +1, 2, 0},
        Steer{60, +1, 2, "key Left\n", 0, 59, -1, 1, 0}, Steer{60, -1, 1, "key Left\n", 0, 59, -1, 1, 0},
        Steer{60, +1, 2, "key K\n", 0, 59, -1, 1, 0}, Steer{60, -1, 1, "key Right\n", 0, 61, +1, 2, 0},
        Steer{60, +1, 2, "key Right\n", 0, 61, +1, 2, 0}, Steer{60, -1, 1, "key M\n", 0, 61, +1, 2, 0},
        Steer{60, -1, 3, "key Right\n", 0, 59, -1, 3, 0}, Steer{60, +1, 1, "key Enter\n", 0, 59, -1, 1, 0},
        Steer{60, -1, 2, "key a\n", 0, 61, +1, 2, 0},
        Steer{60, +1, 1, "", 0, 61, +1, 1, 0}));  // no input, no rule

INSTANTIATE_TEST_SUITE_P(HeldButton, FieldBattleSteer,
                         ::testing::Values(Steer{60, -1, 1, "move 270 275\npress left\n", 0, 61, +1, 2, 0},
                                           Steer{60, +1, 2, "move 220 250\npress left\n", 0, 59, -1, 1, 0},
                                           Steer{60, -1, 1, "move 320 308\npress left\n", 0, 59, -1, 3, 0},
                                           Steer{60, -1, 1, "move 219 275\npress left\n", 0, 59, -1, 1, 0},
                                           Steer{60, -1, 1, "move 321 275\npress left\n", 0, 59, -1, 1, 0},
                                           Steer{60, +1, 2, "move 270 249\npress left\n", 0, 61, +1, 2, 0},
                                           Steer{60, -1, 1, "move 270 309\npress left\n", 0, 59, -1, 1, 0},
                                           Steer{60, -1, 1, "move 270 275\npress right\n", 0, 59, -1, 1, 0},
                                           Steer{60, -1, 1, "move 270 275\n", 0, 59, -1, 1, 0},
                                           // the button goes up before the round is over: it still counted
                                           Steer{60, -1, 1, "move 270 275\npress left\nrelease left\n", 0, 61,
                                                 +1, 2, 0}));

TEST_F(FieldBattle, HighlightFollowsARandomTurn) {
    begin("", 100, 100);
    forceDraws({0, 4});
    BattleFront front{60, -1, 1, 100, 100};
    ASSERT_TRUE(round(front));
    const auto attack = textsAt(270, 270);
    const auto retreat = textsAt(270, 250);
    ASSERT_FALSE(attack.empty());
    ASSERT_FALSE(retreat.empty());
    EXPECT_EQ(attack.back().colour, 14);
    EXPECT_EQ(attack.back().text, cp437("Rünnak"));
    EXPECT_EQ(retreat.back().colour, 1);
    EXPECT_EQ(retreat.back().text, cp437("Taganemine"));
    EXPECT_TRUE(textsAt(270, 290).empty());
}

// --- Surrender -----------------------------------------------------------------

struct Surrender {
    std::string script;
    uint16_t order;
    uint8_t result;
    uint16_t orderLeft;
};

void PrintTo(const Surrender& s, std::ostream* os) {
    *os << "script {" << s.script << "} against " << s.order;
}

class FieldBattleSurrender : public FieldBattle, public ::testing::WithParamInterface<Surrender> {};

// The round of the surrender is still fought out, end tests and all.
TEST_P(FieldBattleSurrender, TakesEffectAtTheRoundsEnd) {
    const Surrender& s = GetParam();
    begin(s.script, 50, s.order);
    forceDraws({0, 0});
    ASSERT_TRUE(fight());
    EXPECT_EQ(state.battleResult, s.result);
    EXPECT_EQ(state.battleEstonians, 49);
    EXPECT_EQ(state.orderSoldiers, s.orderLeft);
    EXPECT_EQ(roundsFought(), 1);
}

INSTANTIATE_TEST_SUITE_P(EnterOrButton, FieldBattleSurrender,
                         ::testing::Values(Surrender{"key Up\nkey Enter\n", 30, 1, 20},
                                           Surrender{"key Up\nkey Enter\n", 11, 0, 1},
                                           Surrender{"move 270 300\npress left\n", 30, 1, 20},
                                           Surrender{"move 270 300\npress left\n", 11, 0, 1},
                                           Surrender{"move 220 290\npress left\n", 30, 1, 20}));

TEST_F(FieldBattle, EnterOnTheOtherItemsGoesOnFighting) {
    begin("key Enter\nkey Down\nkey Enter\nkey Up\n", 50, 30);
    forceDraws({0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(fight());
    EXPECT_EQ(state.battleResult, 0);
    EXPECT_EQ(state.battleEstonians, 47);
    EXPECT_EQ(roundsFought(), 3);
}

// --- The half-second round ------------------------------------------------------

struct RoundClock {
    uint8_t startHundredths;
    bool nextSecond;
    uint8_t endHundredths;
};

void PrintTo(const RoundClock& c, std::ostream* os) {
    *os << "starting at hundredths " << int(c.startHundredths);
}

class FieldBattleClock : public FieldBattle, public ::testing::WithParamInterface<RoundClock> {};

TEST_P(FieldBattleClock, RoundLastsHalfASecondOfTheTimeOfDay) {
    const RoundClock& c = GetParam();
    begin("", 100, 100);
    // The headless day starts on a whole second, and every look at the clock
    // lets a millisecond pass before it reads: the round's first look comes
    // at `start`.
    const uint64_t now = elapsedMilliseconds();
    uint64_t start = now / 1000 * 1000 + c.startHundredths * 10u;
    while (start < now + 2) start += 1000;
    delay(static_cast<unsigned>(start - 1 - now));
    BattleFront front{60, -1, 1, 100, 100};
    ASSERT_TRUE(round(front));
    // The real machine sleeps until the moment the round names: never past
    // its end, and no more than a hundredth short of it.
    const uint64_t named = headlessClockHint() / 1000;
    EXPECT_LE(named, elapsedMilliseconds());
    EXPECT_GE(named + 10, elapsedMilliseconds());
    const TimeOfDay end = getTime();
    EXPECT_EQ(end.hundredths, c.endHundredths);
    EXPECT_EQ(end.second, (start / 1000 + c.nextSecond) % 60);
}

INSTANTIATE_TEST_SUITE_P(AcrossSeconds, FieldBattleClock,
                         ::testing::Values(RoundClock{80, true, 30}, RoundClock{20, false, 70},
                                           RoundClock{50, true, 0}, RoundClock{99, true, 49},
                                           RoundClock{0, false, 50}));

// --- The screen ------------------------------------------------------------------

TEST_F(FieldBattle, WindowShowsTheBattleAndGivesTheMapBack) {
    begin("wait 100\nstate during\n", 50, 1);
    forceDraws({0, 0});
    const std::vector<uint8_t> before = screen();
    ASSERT_TRUE(fight());
    ASSERT_EQ(snapshots.size(), 1u);
    const Snapshot& s = snapshots[0];
    EXPECT_TRUE(s.pointerShown) << "the pointer is hidden while the round waits";
    EXPECT_FALSE(mouseCursorVisible()) << "the pointer is left shown";
    EXPECT_TRUE(screen() == before) << "the map is not given back";

    EXPECT_EQ(s.pixel(150, 240), 3);  // the window inside the arena's frame
    EXPECT_EQ(s.pixel(165, 200), 14);
    EXPECT_EQ(s.pixel(160, 200), 14);

    struct Shown {
        int x, y;
        int colour, size;
        const char* text;
    };
    const Shown texts[] = {{270, 145, 15, 3, "Välilahing"}, {185, 255, 1, 1, "Eesti:"},
                           {355, 255, 1, 1, "Ordu:"},       {185, 280, 15, 1, "50"},
                           {355, 280, 15, 1, "1"},          {270, 250, 14, 1, "Taganemine"},
                           {270, 270, 1, 1, "Rünnak"},      {270, 290, 1, 1, "Alistumine"}};
    for (const Shown& t : texts) {
        const auto at = textsAt(t.x, t.y);
        ASSERT_FALSE(at.empty()) << t.text;
        EXPECT_EQ(at.back().text, cp437(t.text));
        EXPECT_EQ(at.back().colour, t.colour) << t.text;
        EXPECT_EQ(at.back().size, t.size) << t.text;
        EXPECT_EQ(at.back().horiz, CenterText) << t.text;
    }
}

// Over twenty rounds of giving ground the picture slides one pixel left per
// round across a black arena.
TEST_F(FieldBattle, FightPictureSlidesAlongTheBlackArena) {
    begin(
        "wait 250\nstate round1\nshot field_battle_1.png\nwait 500\nstate round2\nwait 9500\nstate round21\n"
        "shot field_battle_2.png\n",
        200, 200);
    std::vector<uint32_t> draws;
    const uint32_t pictures[21] = {2, 4, 0, 1, 3, 4, 2, 0, 1, 3, 2, 4, 0, 1, 3, 4, 2, 0, 1, 3, 1};
    for (uint32_t p : pictures) draws.insert(draws.end(), {p, 0});
    forceDraws(draws);
    ASSERT_TRUE(fight());
    ASSERT_EQ(snapshots.size(), 3u);

    const struct {
        int frontPos;
        int k;
    } expected[3] = {{60, 3}, {59, 5}, {40, 2}};
    for (int i = 0; i < 3; ++i) {
        const int x = expected[i].frontPos + 170;
        EXPECT_EQ(pictureMismatch(snapshots[i], expected[i].k, x, 192), "") << "snapshot " << i;
        EXPECT_EQ(litOutsidePicture(snapshots[i], x, expected[i].k), 0) << "snapshot " << i;
    }
}

// Edge columns of the art are black, so only a painted arena shows the line.
TEST_F(FieldBattle, AdvanceClearsTheColumnThePictureLeft) {
    for (const int8_t dir : {int8_t{1}, int8_t{-1}}) {
        begin("", 100, 100);
        setFillStyle(SolidFill, 9);
        bar(arenaLeft, arenaTop, arenaRight, arenaBottom);
        forceDraws({0, 0});
        BattleFront front{60, dir, static_cast<uint8_t>(dir > 0 ? 2 : 1), 100, 100};
        ASSERT_TRUE(round(front));
        for (int y = arenaTop; y <= arenaBottom; ++y) {
            const int expected = dir > 0 && y >= 195 ? 0 : 9;
            ASSERT_EQ(getPixel(229, y), expected) << "moving " << int(dir) << ", y " << y;
        }
        EXPECT_EQ(getPixel(228, 220), 9);
    }
}

// Each round rubs out the count it drew last and writes the count of now.
TEST_F(FieldBattle, CountsAreRedrawnOverTheLastShown) {
    begin("", 12, 28);
    forceDraws({0, 0, 1, 0, 0, 0});
    ASSERT_TRUE(fight());
    for (const int x : {185, 355}) {
        const auto at = textsAt(x, 280);
        std::string shown;
        std::vector<std::string> drawn;
        for (const TextEvent& e : at) {
            if (e.colour == 3) {
                EXPECT_EQ(e.text, shown) << "x " << x;
            } else {
                ASSERT_EQ(e.colour, 15);
                shown = e.text;
                drawn.push_back(e.text);
            }
        }
        // losses of the last round are not drawn before the window closes
        const std::vector<std::string> want = x == 185 ? std::vector<std::string>{"12", "12", "11", "9"}
                                                       : std::vector<std::string>{"28", "28", "18", "10"};
        EXPECT_EQ(drawn, want) << "x " << x;
    }
    EXPECT_EQ(state.battleEstonians, 8);
    EXPECT_EQ(state.orderSoldiers, 0);
}

}  // namespace
