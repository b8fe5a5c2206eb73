// SPDX-License-Identifier: GPL-3.0-or-later
// The raiding party on the campaign map.
#include "actions/raid.h"

#include <algorithm>
#include <cstring>

#include "campaign/campaign_fixture.h"
#include "pc/random.h"
#include "pc/testing.h"
#include "pc/trace.h"

namespace {

// Colour of the stand-in raid marker; its holes let the map show through.
constexpr int raidColour = 11;
constexpr int patchColour = 10;

struct Pixel {
    int x, y;
};

Pixel homeOf(int place) {
    return {raidStartPos[place].x + 30, raidStartPos[place].y + 30};
}

// The 84 pixels of the square just outside the marker at home.
bool onHomeSquare(Pixel h, int x, int y) {
    const bool within = x >= h.x - 11 && x <= h.x + 10 && y >= h.y - 11 && y <= h.y + 10;
    return within && (x == h.x - 11 || x == h.x + 10 || y == h.y - 11 || y == h.y + 10);
}

std::string keys(const std::string& name, int count = 1) {
    return "key " + name + " " + std::to_string(count) + "\n";
}

std::string at(const char* verb, Pixel h, int dx, int dy) {
    return std::string(verb) + " " + std::to_string(h.x + dx) + " " + std::to_string(h.y + dy) + "\n";
}

class Raid : public CampaignScreen {
protected:
    Pixel home{};

    void SetUp() override {
        std::memcpy(savedImage_, raidMarkerImage, sizeof raidMarkerImage);
        for (int row = 0; row < 20; ++row)
            for (int column = 0; column < 20; ++column)
                raidMarkerImage[row][column] = (row + column) % 3 == 0 ? 0 : raidColour;
    }

    void TearDown() override {
        CampaignScreen::TearDown();
        std::memcpy(raidMarkerImage, savedImage_, sizeof raidMarkerImage);
        raidBackground.clear();
    }

    // The army of ten men in `place` on the campaign screen, and a plain
    // square of land around the raid's home (drawn by `patch`, by default
    // one colour) for the fixture's dots and lines.
    void begin(const std::string& script, int place = 13,
               const std::function<void(int, int)>& patch = nullptr) {
        start(script);
        state.armyCounty = static_cast<uint8_t>(place);
        state.armySoldiers = 10;
        home = homeOf(place);
        paintMap();
        eraseArmyMarker(state);
        for (int y = home.y - 40; y <= home.y + 40; ++y)
            for (int x = home.x - 40; x <= home.x + 40; ++x) {
                putPixel(x, y, patchColour);
                if (patch) patch(x, y);
            }
        redrawArmyMarker(state);
        showMoney(state);
        showArmy(state);
        // The fleet leaves an army landed abroad as the raid marker.
        if (place >= 15) drawRaidMarker(state, raidStartPos[place].x + 20, raidStartPos[place].y + 20);
    }

    bool runRaid() {
        return runToEnd([&] { raid(state); });
    }

    bool markerAtHome() const { return state.raidMarkerX == home.x && state.raidMarkerY == home.y; }

    int homeSquarePixels(int colour) const {
        int n = 0;
        for (int y = home.y - 11; y <= home.y + 10; ++y)
            for (int x = home.x - 11; x <= home.x + 10; ++x)
                n += onHomeSquare(home, x, y) && getPixel(x, y) == colour;
        return n;
    }

    static int armyMarkerPixels(int place) {
        if (place > countyCount) return 0;  // abroad the army has no marker of its own
        const Point& p = armyMarkerPos[place];
        return countColour(p.x + 20, p.y + 20, p.x + 49, p.y + 44, markerColour);
    }

    // Pixels of the box that are not as `expected`.
    static int differences(const std::vector<uint8_t>& expected, int x1, int y1, int x2, int y2) {
        const std::vector<uint8_t> now = screen();
        int n = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) {
                const size_t i = static_cast<size_t>(y * screenWidth + x);
                n += now[i] != expected[i];
            }
        return n;
    }

    static std::string lastTextAt(int x, int y) {
        const auto found = textsAt(x, y);
        return found.empty() ? "(none)" : found.back().text;
    }

private:
    uint8_t savedImage_[20][20]{};
};

// Up and left test lines lie inside the home square, down and right ones on
// it; those two are tried 25 pixels out, where the walk there has not
// passed over their lines.
struct Approach {
    std::string walk;
    int spotX, spotY;              // from home
    std::vector<Pixel> untouched;  // near the test line but off it, from the spot
};

Approach approach(const std::string& key) {
    if (key == "Up") return {"", 0, 0, {{0, -9}, {-10, -9}}};
    if (key == "Left") return {"", 0, 0, {{-9, 0}, {-9, -10}}};
    if (key == "Down") return {keys("Left", 25), -25, 0, {{-11, 10}, {10, 10}, {-10, 9}}};
    return {keys("Up", 25), 0, -25, {{10, -11}, {10, 10}, {9, -10}}};
}

// The test line of a step from the centre `c`: `index` 0..19 runs along it.
Pixel testLinePixel(Pixel c, const std::string& key, int index) {
    if (key == "Up") return {c.x - 10 + index, c.y - 10};
    if (key == "Down") return {c.x - 10 + index, c.y + 10};
    if (key == "Left") return {c.x - 10, c.y - 10 + index};
    return {c.x + 10, c.y - 10 + index};
}

Pixel stepOf(const std::string& key) {
    if (key == "Up") return {0, -1};
    if (key == "Down") return {0, 1};
    if (key == "Left") return {-1, 0};
    return {1, 0};
}

struct Border {
    const char* key;
    int dx, dy;  // the one colour-6 pixel, from where the step starts
    bool blocks;
};

void PrintTo(const Border& b, std::ostream* os) {
    *os << b.key << " with a border pixel at " << std::showpos << b.dx << b.dy;
}

class RaidBorders : public Raid, public ::testing::WithParamInterface<Border> {};

// A step stopped at home leaves the marker there, and so the raid is over at
// once, with nothing; elsewhere the party just stands.
TEST_P(RaidBorders, StopTheStepOnlyOnTheTestLine) {
    const Border& b = GetParam();
    const Approach a = approach(b.key);
    begin(a.walk + keys(b.key));
    const Pixel spot{home.x + a.spotX, home.y + a.spotY};
    putPixel(spot.x + b.dx, spot.y + b.dy, outlineColour);
    const bool atHome = a.walk.empty();
    if (!atHome) state.armySoldiers = 1000;  // enough for the walk out
    if (atHome) forceRandomDraws({1});
    EXPECT_EQ(runRaid(), b.blocks && atHome) << "the raid is over only when stopped at home";
    const Pixel step = b.blocks ? Pixel{0, 0} : stepOf(b.key);
    EXPECT_EQ(state.raidMarkerX, spot.x + step.x);
    EXPECT_EQ(state.raidMarkerY, spot.y + step.y);
    const bool beeped = std::any_of(toneLog().begin(), toneLog().end(), [](const ToneEvent& t) {
        return t.hertz == 1000 && t.milliseconds == 30;
    });
    EXPECT_EQ(beeped, b.blocks);
    EXPECT_EQ(getPixel(spot.x + b.dx, spot.y + b.dy), outlineColour);
    if (atHome && b.blocks) {
        EXPECT_EQ(forcedDrawsLeft(), 1u) << "a stopped step costs no man";
        EXPECT_EQ(state.armySoldiers, 10);
        EXPECT_EQ(state.money, 900);
        EXPECT_EQ(armyMarkerPixels(13), 30 * 25);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, RaidBorders,
    ::testing::Values(
        // up and left test the marker's own first row and column
        Border{"Up", -10, -10, true}, Border{"Up", 9, -10, true}, Border{"Up", 0, -9, false},
        Border{"Left", -10, 0, true}, Border{"Left", -10, 9, true}, Border{"Left", -9, 0, false},
        // down and right the row and column just beyond it
        Border{"Down", 0, 10, true}, Border{"Down", -10, 10, true}, Border{"Down", 9, 10, true},
        Border{"Down", 10, 10, false}, Border{"Down", -11, 10, false}, Border{"Down", -10, 9, false},
        Border{"Down", 0, 11, false}, Border{"Right", 10, -10, true}, Border{"Right", 10, 9, true},
        Border{"Right", 10, 10, false}, Border{"Right", 10, -11, false}, Border{"Right", 9, -10, false},
        Border{"Right", 11, 0, false}));

struct Loot {
    const char* key;
    int colour;
    int dots;
    int loot;
};

void PrintTo(const Loot& l, std::ostream* os) {
    *os << l.key << " over " << l.dots << " dots of colour " << l.colour;
}

class RaidLoot : public Raid, public ::testing::WithParamInterface<Loot> {};

TEST_P(RaidLoot, TakesTheDotsOfTheTestLine) {
    const Loot& l = GetParam();
    const Approach a = approach(l.key);
    begin(a.walk + keys(l.key));
    const Pixel spot{home.x + a.spotX, home.y + a.spotY};
    constexpr int places[] = {0, 19, 5, 10, 15, 2, 7};
    for (int i = 0; i < l.dots; ++i) {
        const Pixel p = testLinePixel(spot, l.key, places[i]);
        putPixel(p.x, p.y, l.colour);
    }
    for (Pixel d : a.untouched) putPixel(spot.x + d.x, spot.y + d.y, 14);
    state.armySoldiers = 1000;
    EXPECT_FALSE(runRaid());
    EXPECT_EQ(state.raidMarkerX, spot.x + stepOf(l.key).x);
    EXPECT_EQ(lastTextAt(150, 60), intToText(static_cast<uint16_t>(l.loot)));
    eraseRaidMarker(state);  // to see the map under it
    for (int i = 0; i < l.dots; ++i) {
        const Pixel p = testLinePixel(spot, l.key, places[i]);
        EXPECT_EQ(getPixel(p.x, p.y), 7) << "dot " << places[i];
    }
    for (Pixel d : a.untouched) EXPECT_EQ(getPixel(spot.x + d.x, spot.y + d.y), 14) << d.x << ", " << d.y;
}

INSTANTIATE_TEST_SUITE_P(Dots, RaidLoot,
                         ::testing::Values(Loot{"Right", 12, 3, 6}, Loot{"Left", 14, 4, 8},
                                           Loot{"Left", 12, 7, 14}, Loot{"Up", 14, 3, 3},
                                           Loot{"Down", 12, 5, 5}, Loot{"Down", 14, 1, 1},
                                           Loot{"Up", 12, 7, 7},
                                           // already plundered
                                           Loot{"Right", 7, 4, 0}, Loot{"Up", 7, 2, 0}));

TEST_F(Raid, MenFallOnlyOnStepsThatMove) {
    // Down, down, a right stopped by the border pixel, up, up.
    begin(keys("Down", 2) + keys("Right") + keys("Up", 2));
    putPixel(home.x + 10, home.y + 11, outlineColour);
    state.armySoldiers = 10;
    forceRandomDraws({1, 0, 1, 1, 1});
    ASSERT_TRUE(runRaid());
    EXPECT_TRUE(markerAtHome());
    EXPECT_EQ(forcedDrawsLeft(), 1u);
    EXPECT_EQ(state.armySoldiers, 7);
    EXPECT_EQ(lastTextAt(150, 40), "7");
    EXPECT_EQ(lastTextAt(583, 80), "7") << "the panel shows the army after the raid";
}

TEST_F(Raid, LastManLostEndsTheRaidWithoutPay) {
    begin(keys("Left") + keys("Right"));
    for (int i : {0, 8, 19}) putPixel(home.x - 10, home.y - 10 + i, 12);
    state.armySoldiers = 1;
    forceRandomDraws({1});
    ASSERT_TRUE(runRaid());
    EXPECT_EQ(state.armySoldiers, 0);
    EXPECT_EQ(state.money, 900);
    EXPECT_EQ(state.raidMarkerX, home.x - 1) << "over where the man fell";
    EXPECT_EQ(getPixel(home.x - 10, home.y - 2), 7) << "the land is plundered all the same";
    EXPECT_EQ(lastTextAt(150, 60), "6");
    EXPECT_EQ(lastTextAt(583, 40), "900");
    EXPECT_EQ(armyMarkerPixels(13), 30 * 25) << "the army is home";
    EXPECT_EQ(countColour(home.x - 30, home.y - 30, home.x + 30, home.y + 30, raidColour), 0);
}

TEST_F(Raid, WaitsOutEveryOtherInput) {
    // None of these moves the party or ends the raid at home; only the
    // arrows that follow do.
    const std::string ignored[] = {keys("Enter"),
                                   keys("Esc"),
                                   keys("a"),
                                   "press right\nrelease right\n",
                                   at("click", homeOf(13), 0, 0),
                                   at("click", homeOf(13), 10, -10),
                                   at("click", homeOf(13), -10, 10)};
    for (const std::string& input : ignored) {
        SCOPED_TRACE(input);
        begin(input + keys("Right") + keys("Left"));
        forceRandomDraws({0, 0, 0});
        ASSERT_TRUE(runRaid());
        EXPECT_EQ(forcedDrawsLeft(), 1u);
        EXPECT_TRUE(markerAtHome());
    }
}

struct Pointer {
    int dx, dy;        // pointer from home
    int stepX, stepY;  // sign of the first step
};

void PrintTo(const Pointer& p, std::ostream* os) {
    *os << "click at home" << std::showpos << p.dx << p.dy;
}

class RaidClicks : public Raid, public ::testing::WithParamInterface<Pointer> {};

TEST_P(RaidClicks, StepTowardThePointerSidewaysFirst) {
    const Pointer& p = GetParam();
    begin(at("click", homeOf(13), p.dx, p.dy));
    EXPECT_FALSE(runRaid()) << "a raid does not end on one click";
    const int movedX = state.raidMarkerX - home.x, movedY = state.raidMarkerY - home.y;
    EXPECT_EQ((movedX > 0) - (movedX < 0), p.stepX);
    EXPECT_EQ((movedY > 0) - (movedY < 0), p.stepY);
}

INSTANTIATE_TEST_SUITE_P(Pointer, RaidClicks,
                         ::testing::Values(Pointer{11, 0, 1, 0}, Pointer{-11, 0, -1, 0},
                                           Pointer{0, -11, 0, -1}, Pointer{0, 11, 0, 1},
                                           Pointer{10, 10, 0, 0}, Pointer{-10, -10, 0, 0},
                                           Pointer{11, 40, 1, 0}, Pointer{-11, -40, -1, 0},
                                           Pointer{200, -200, 1, 0}));

TEST_F(Raid, HeldButtonWalksTowardThePointer) {
    // Held at (-15, -15) the party walks left until the pointer is within
    // 10 pixels sideways, then up; the arrows bring it home. The dot pays 2
    // to a first step left, 1 to a first step up.
    begin(at("move", homeOf(13), -15, -15) + "press left\nwait 2000\nrelease left\n" + keys("Down", 5) +
          keys("Right", 5));
    putPixel(home.x - 10, home.y - 10, 14);
    forceRandomDraws({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(runRaid());
    EXPECT_TRUE(markerAtHome());
    EXPECT_EQ(forcedDrawsLeft(), 0u) << "5 left, 5 up, 5 down, 5 right";
    EXPECT_EQ(state.money, 902);
}

// The background of a busy patch of land: no colour that stops or pays.
void busyLand(int x, int y) {
    static constexpr int colours[] = {1, 2, 3, 5, 8, 9, 10, 13};
    putPixel(x, y, colours[(x * 7 + y * 3 + (x * y) % 5) % 8]);
}

TEST_F(Raid, MovingMarkerPutsTheLandBack) {
    begin(keys("Right") + keys("Down", 2) + keys("Left", 3), 13, busyLand);
    const std::vector<uint8_t> before = screen();
    EXPECT_FALSE(runRaid());
    ASSERT_EQ(state.raidMarkerX, home.x - 2);
    ASSERT_EQ(state.raidMarkerY, home.y + 2);

    std::vector<uint8_t> expected = before;
    auto set = [&](int x, int y, int c) { expected[static_cast<size_t>(y * screenWidth + x)] = uint8_t(c); };
    for (int y = home.y - 11; y <= home.y + 10; ++y)
        for (int x = home.x - 11; x <= home.x + 10; ++x)
            if (onHomeSquare(home, x, y)) set(x, y, 4);
    for (int row = 0; row < 20; ++row)
        for (int column = 0; column < 20; ++column)
            if (raidMarkerImage[row][column] != 0)
                set(state.raidMarkerX - 10 + column, state.raidMarkerY - 10 + row,
                    raidMarkerImage[row][column]);
    EXPECT_EQ(differences(expected, home.x - 36, home.y - 36, home.x + 36, home.y + 36), 0);
}

TEST_F(Raid, RaidWithoutLootLeavesTheScreenAsItWas) {
    // The home square is grey already, so a raid that plunders nothing and
    // loses no man must give back every pixel.
    begin(keys("Right", 3) + keys("Up", 2) + keys("Left", 3) + keys("Down", 2), 13, [](int x, int y) {
        busyLand(x, y);
        if (onHomeSquare(homeOf(13), x, y)) putPixel(x, y, 7);
    });
    const std::vector<uint8_t> before = screen();
    forceRandomDraws({0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(runRaid());
    EXPECT_TRUE(screen() == before);
}

struct Place {
    int place;
    bool landing;
};

void PrintTo(const Place& p, std::ostream* os) {
    *os << "raid from place " << p.place;
}

class RaidPlaces : public Raid, public ::testing::WithParamInterface<Place> {};

TEST_P(RaidPlaces, MarksHomeAndLeavesTheArmyWhereItStands) {
    const Place& p = GetParam();
    begin("", p.place);
    EXPECT_EQ(armyMarkerPixels(p.place), p.landing ? 0 : 30 * 25);

    // Waiting for the first step.
    EXPECT_FALSE(runRaid());
    ASSERT_NE(findText("Rüüsteretk"), nullptr);
    EXPECT_EQ(homeSquarePixels(4), 84);
    EXPECT_TRUE(markerAtHome());
    EXPECT_GT(countColour(home.x - 10, home.y - 10, home.x + 9, home.y + 9, raidColour), 200);
    if (!p.landing) {
        EXPECT_EQ(armyMarkerPixels(p.place), 0) << "the army has left as the raiding party";
    }
    EXPECT_TRUE(drawnAs("Malev", {.x = 50, .y = 40, .colour = 1}));
    EXPECT_TRUE(drawnAs("Saak", {.y = 60, .colour = 1}));
    const auto men = textsAt(150, 40), loot = textsAt(150, 60);
    ASSERT_FALSE(men.empty());
    ASSERT_FALSE(loot.empty());
    EXPECT_EQ(men.back().text, "10");
    EXPECT_EQ(men.back().colour, 15);
    EXPECT_EQ(men.back().horiz, RightText);
    EXPECT_EQ(loot.back().text, "0");
    EXPECT_EQ(loot.back().colour, 15);
    EXPECT_EQ(getPixel(100, 50), 3) << "the window is open";

    // The whole raid: away one pixel and back.
    begin(keys("Down") + keys("Up"), p.place);
    const std::vector<uint8_t> before = screen();
    forceRandomDraws({0, 0});
    ASSERT_TRUE(runRaid());
    EXPECT_EQ(state.armyCounty, p.place);
    EXPECT_EQ(homeSquarePixels(7), 84);
    EXPECT_EQ(differences(before, 30, 30, 170, 105), 0) << "the window is closed";
    EXPECT_EQ(countColour(home.x - 10, home.y - 10, home.x + 9, home.y + 9, raidColour) > 0, p.landing)
        << "a party landed abroad stays on the shore";
    if (!p.landing) {
        EXPECT_EQ(armyMarkerPixels(p.place), 30 * 25);
    }
    EXPECT_TRUE(markerAtHome());
}

INSTANTIATE_TEST_SUITE_P(Homes, RaidPlaces,
                         ::testing::Values(Place{6, false}, Place{13, false}, Place{14, false},
                                           Place{15, true}, Place{16, true}, Place{17, true}));

TEST_F(Raid, MoneyStopsAtItsLimit) {
    begin(keys("Left") + keys("Right"));
    for (int i = 0; i < 20; ++i) putPixel(home.x - 10, home.y - 10 + i, 14);
    state.money = 32760;
    forceRandomDraws({0, 0});
    ASSERT_TRUE(runRaid());
    EXPECT_EQ(state.money, 32767);
}

TEST_F(Raid, PlaceWithoutAStartIsNoRaid) {
    begin("", 13);
    state.armyCounty = 40;  // a damaged saved game
    const std::vector<uint8_t> before = screen();
    ASSERT_TRUE(runRaid());
    EXPECT_TRUE(screen() == before);
}

// From Sakala south into the Order's land, on the real map: west, south, and
// back the same way.
TEST_F(Raid, PlundersTheOrdersLandSouthOfSakala) {
    start(keys("Left", 10) + keys("Down", 60) + keys("Up", 60) + keys("Right", 10));
    paintMap();
    state.armySoldiers = 300;
    home = homeOf(13);
    const int dotsBefore = countColour(254, 293, 273, 371, 14);
    const int dotsAside = countColour(300, 330, 340, 370, 14);
    ASSERT_GT(dotsBefore, 100) << "the map has changed";
    ASSERT_TRUE(runRaid());
    EXPECT_TRUE(markerAtHome());
    const uint16_t loot = static_cast<uint16_t>(state.money - 900);
    EXPECT_GE(loot, dotsBefore);
    EXPECT_EQ(lastTextAt(150, 60), intToText(loot));
    EXPECT_GT(state.armySoldiers, 300 - 140);
    EXPECT_LT(state.armySoldiers, 300);
    EXPECT_EQ(countColour(254, 293, 273, 371, 14), 0) << "the walked band is plundered";
    EXPECT_GE(countColour(254, 293, 273, 371, 7), dotsBefore);
    EXPECT_EQ(countColour(300, 330, 340, 370, 14), dotsAside);
    EXPECT_EQ(armyMarkerPixels(13), 30 * 25);

    // Painting the land again gives its dots back.
    paintCounty(state, 16, paintOrder);
    EXPECT_EQ(countColour(254, 293, 273, 371, 14), dotsBefore);
}

}  // namespace

namespace {

// A step up or left tests the marker's own edge, so a party can walk into a
// corner with a border on each of its four test lines; the raid must still
// end, with the party home and its loot paid.
TEST_F(Raid, ACorneredPartyGoesHomeWithItsLoot) {
    const Pixel h = homeOf(13);
    // Five steps up lead into the corner; none of them tests a border pixel.
    const Pixel borders[] = {{h.x, h.y - 15}, {h.x, h.y + 5}, {h.x - 10, h.y + 4}, {h.x + 10, h.y - 14}};
    begin(keys("Up", 5) + keys("Up") + keys("Left") + keys("Down"), 13, [&](int x, int y) {
        for (const Pixel& b : borders)
            if (x == b.x && y == b.y) putPixel(x, y, outlineColour);
        if (x == h.x + 3 && y == h.y - 12) putPixel(x, y, 14);
    });
    forceRandomDraws({0, 0, 0, 0, 0});
    ASSERT_TRUE(runRaid()) << "the cornered party never came home";
    EXPECT_EQ(state.armySoldiers, 10);
    EXPECT_EQ(state.money, 901);
    EXPECT_GT(armyMarkerPixels(13), 0);
    EXPECT_EQ(homeSquarePixels(4), 0);
}

}  // namespace
