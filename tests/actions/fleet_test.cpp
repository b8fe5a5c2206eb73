// SPDX-License-Identifier: GPL-3.0-or-later
// The fleet menu: going aboard and ashore, voyages by arrows and by clicks,
// the month's end at the fourth voyage, and the ship and anchors on the map.
#include "actions/fleet.h"

#include <cstring>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "actions/raid.h"
#include "assets/picture_files.h"
#include "assets/title_intro.h"
#include "campaign/campaign.h"
#include "campaign/campaign_fixture.h"
#include "campaign/state_json.h"
#include "pc/trace.h"
#include "program/script.h"
#include "ui/menu.h"

namespace {

// The map and its frame; the side panel and the status line lie outside.
constexpr int mapRight = 520;
// Both bounds are exclusive: firstMapDifference() compares x from 0 to 519 and y from 0 to 399, so
// menu items and status texts drawn outside cannot fail a map check.
constexpr int mapBottom = 400;

const char* const movementTexts[5] = {"Rännak", "Vabastamine", "Rüüsteretk", "Laevastik", "Jätkamine"};

// Menu choices from the selection the fleet menu stands at.
const std::string aboard = "key Enter\n";                   // from item 1
// These scripts depend on where the choice stands when they are played. After a completed voyage
// the choice stays on item 2, so a further voyage needs Enter alone, not this string.
const std::string voyageFromTop = "key Down\nkey Enter\n";  // from item 1
const std::string endVoyage = "key Enter\n";
const std::string leaveFromTop = "key Up\nkey Enter\n";        // item 1 -> 3
const std::string leaveAfterVoyage = "key Down\nkey Enter\n";  // item 2 -> 3

// The offsets put the click inside the position's click box, away from its edges. The box's exact
// corners are tested with literal coordinates in the Clicks cases.
std::string clickSea(int position) {
    const Point& at = seaPositions[position];
    return "click " + std::to_string(at.x + 35) + " " + std::to_string(at.y + 32) + "\n";
}

// The numbering has gaps (4, 5, 7, 8, 9 and 11 are absent), so loops must take the values from
// this list as indexes into seaPositions and not count upwards.
const std::vector<int>& existingSeaPositions() {
    static const std::vector<int> list = {1, 2, 3, 6, 10, 12, 13, 14, 15, 16, 17};
    return list;
}

// XORs a picture in the GetImage layout into a copy of the screen.
void xorInto(std::vector<uint8_t>& pixels, const PictureBuffer& picture, int x, int y) {
    // The header holds width - 1 and height - 1 as little-endian 16-bit words, hence the + 1.
    // Pixels follow from byte 4, two to a byte, and each row starts on a new byte: a width of 5
    // takes (5 + 1) / 2 = 3 bytes a row.
    const int width = (picture[0] | picture[1] << 8) + 1;
    const int height = (picture[2] | picture[3] << 8) + 1;
    const int rowBytes = (width + 1) / 2;
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            const uint8_t pair = picture[4 + static_cast<size_t>(row * rowBytes + col / 2)];
            // The left pixel of a pair is in the high four bits: column 0 takes pair >> 4, column
            // 1 takes pair & 15.
            const uint8_t value = col % 2 == 0 ? pair >> 4 : pair & 15;
            // XOR makes drawing its own undo. Tests take the ship off a saved screen by drawing it
            // again at its old position, and the order of the calls does not matter. Nothing is
            // clipped, so the picture must lie wholly on the screen.
            pixels[static_cast<size_t>((y + row) * screenWidth + x + col)] ^= value;
        }
    }
}

// Works only after begin() has loaded shipImage, since the picture's size is read from its first
// bytes. The same holds for anchorImage in xorAnchor().
void xorShip(std::vector<uint8_t>& pixels, int position) {
    const Point& at = seaPositions[position];
    xorInto(pixels, shipImage, at.x + 17, at.y + 18);
}

void xorAnchor(std::vector<uint8_t>& pixels, int position) {
    const Point& at = seaPositions[position];
    xorInto(pixels, anchorImage, at.x + 23, at.y + 17);
}

// The first pixel within (0, 0)..(right - 1, bottom - 1) where the screen
// differs from `expected`, or "" if none.
std::string firstDifference(const std::vector<uint8_t>& expected, int right = screenWidth,
                            int bottom = screenHeight) {
    // Scans row by row, so the pixel reported is the leftmost one in the topmost row that differs.
    for (int y = 0; y < bottom; ++y)
        for (int x = 0; x < right; ++x)
            if (getPixel(x, y) != expected[static_cast<size_t>(y * screenWidth + x)]) {
                // The result is text so that a failed comparison with "" prints the place and both
                // colours. The int{} conversions keep the uint8_t colours from being printed as
                // characters.
                std::ostringstream at;
                at << "(" << x << ", " << y << ") is " << int{getPixel(x, y)} << ", expected "
                   << int{expected[static_cast<size_t>(y * screenWidth + x)]};
                return at.str();
            }
    return "";
}

std::string firstMapDifference(const std::vector<uint8_t>& expected) {
    return firstDifference(expected, mapRight, mapBottom);
}

// Fixture that draws the screen the fleet menu expects and runs the menu on a key and mouse
// script. The usual order is begin(), then changes to state, then place(), then a copy of the
// screen, then runFleet(). Pictures and raid marker buffers are globals shared with the program,
// so begin() fills them and TearDown() puts them back.
class Fleet : public CampaignScreen {
protected:
    void TearDown() override {
        anchorImage.clear();
        shipImage.clear();
        // The flag is false if begin() never got as far as saving the buffers; copying back then
        // would overwrite the globals with the fixture's empty ones.
        if (raidMarkerSaved_) {
            std::memcpy(raidMarkerImage, savedRaidMarker_, sizeof raidMarkerImage);
            raidBackground = savedRaidBackground_;
        }
        CampaignScreen::TearDown();
    }

    // The campaign screen as the movements menu leaves it when it calls the
    // fleet menu: map, army marker, ship, the five movement items.
    void begin(const std::string& script) {
        start(script);
        uint16_t size = 0;
        int searchResult = 0;
        bool loaded = false;
        std::string error;
        // ASSERT_TRUE needs a function returning void, and on failure it leaves only that
        // function, which is why begin() reports errors this way and returns nothing.
        ASSERT_TRUE(loadPicture("ankur", anchorImage, size, searchResult, loaded, error)) << error;
        ASSERT_TRUE(loaded);
        ASSERT_TRUE(loadPicture("laev", shipImage, size, searchResult, loaded, error)) << error;
        ASSERT_TRUE(loaded);
        // Some tests call begin() several times. Only the first call may save, because later ones
        // would find the test's own marker here and TearDown() would then restore that.
        if (!raidMarkerSaved_) {
            std::memcpy(savedRaidMarker_, raidMarkerImage, sizeof raidMarkerImage);
            savedRaidBackground_ = raidBackground;
        }
        raidMarkerSaved_ = true;
        // A solid block of markerColour lets raidMarkerAt() find the marker by counting that
        // colour. The background buffer is sized to match, 20 by 20 pixels for the corners (0, 0)
        // and (19, 19).
        std::memset(raidMarkerImage, markerColour, sizeof raidMarkerImage);
        raidBackground.assign(imageSize(0, 0, 19, 19), 0);
        paintMap();
        toggleShip(state, state.fleetPosition);
        drawMovementItems();
        // Texts drawn while setting up must not count: later checks take the first text at a menu
        // row, or the number of times a message appeared, as the menu's own doing.
        clearTrace();
    }

    // Moves the army and the fleet by hand, the markers and the ship with them.
    void place(uint8_t onShips, uint8_t armyCounty, uint8_t fleetPosition) {
        // The ship and the marker must come off while state still describes their old places;
        // after the assignments below they would be removed from the wrong spots.
        toggleShip(state, state.fleetPosition);
        eraseArmyMarker(state);
        state.armyOnShips = onShips;
        state.armyCounty = armyCounty;
        state.fleetPosition = fleetPosition;
        paintMap();
        // Numbers above countyCount are foreign shores. They have no county marker, so the army
        // there is shown by the raid marker at raidStartPos instead.
        if (!onShips && armyCounty > countyCount) {
            const Point& at = raidStartPos[armyCounty];
            drawRaidMarker(state, at.x + 20, at.y + 20);
        }
        // The ship goes on last, because paintMap() has just redrawn what lies beneath it and the
        // toggle has to act on the finished map.
        toggleShip(state, fleetPosition);
    }

    static void drawMovementItems() {
        for (uint8_t i = 1; i <= 5; ++i) drawMenuItem(i, 1, layoutPanel, cp437(movementTexts[i - 1]));
    }

    // True means the menu closed by itself; false means the script ran out while the menu was
    // still waiting for input. Tests that look at an open menu therefore expect false.
    bool runFleet() {
        return runToEnd([&] { fleetMenu(state); });
    }

    static bool armyMarkerAt(int county) {
        const Point& at = armyMarkerPos[county];
        return countColour(at.x + 20, at.y + 20, at.x + 49, at.y + 44, markerColour) > 0;
    }

    // Covers the same 20 by 20 pixels, offset by (20, 20), at which place() draws the marker. One
    // pixel of markerColour is enough.
    static bool raidMarkerAt(int place) {
        const Point& at = raidStartPos[place];
        return countColour(at.x + 20, at.y + 20, at.x + 39, at.y + 39, markerColour) > 0;
    }

    static int statusYellow() { return countColour(45, 410, 507, 455, 14); }

private:
    bool raidMarkerSaved_ = false;
    uint8_t savedRaidMarker_[20][20]{};
    PictureBuffer savedRaidBackground_;
};

// --- Going aboard and ashore -------------------------------------------------

struct Refusal {
    const char* what;
    uint8_t onShips;
    uint8_t armyCounty;
    uint8_t fleetPosition;
    uint16_t ships;
    uint16_t soldiers;
    uint8_t orderHolds;  // county the Order holds, 0 none
    const char* message;
};

// GoogleTest finds this overload by argument type and prints the case's description instead of the
// raw bytes of the struct.
void PrintTo(const Refusal& r, std::ostream* os) {
    *os << r.what;
}

class FleetRefusals : public Fleet, public ::testing::WithParamInterface<Refusal> {};

TEST_P(FleetRefusals, LeaveStateAndMapAsTheyWere) {
    const Refusal& r = GetParam();
    // Enter tries item 1 and is refused, Up wraps from item 1 to item 3, and Enter leaves. The
    // choice must still be on item 1 after a refusal for this to work.
    begin(aboard + leaveFromTop);
    state.ships = r.ships;
    state.armySoldiers = r.soldiers;
    if (r.orderHolds) state.counties[r.orderHolds].owner = ownerOrder;
    place(r.onShips, r.armyCounty, r.fleetPosition);
    // Both copies are taken after place(), so they hold the case's own set-up and any later
    // difference comes from the menu.
    const CampaignState before = state;
    const std::vector<uint8_t> startScreen = screen();

    ASSERT_TRUE(runFleet());
    EXPECT_EQ(countText(r.message), 1);
    EXPECT_TRUE(drawnAs(r.message, {.x = 45, .y = 410}));
    // Comparing the whole state as JSON catches a change in any field it writes, not just those
    // the case sets.
    EXPECT_EQ(campaignStateJson(state), campaignStateJson(before));
    EXPECT_EQ(firstMapDifference(startScreen), "");
}

// The limit is 30 men a ship: two ships carry 60, so 61 are refused, and with no ships even one
// man is too many. Landing is refused by owner alone, as the case with no soldiers and 35 ships
// shows. Where army and fleet stand at different places, the distance message is expected.
INSTANTIATE_TEST_SUITE_P(Messages, FleetRefusals,
                         ::testing::Values(Refusal{"landing in a county of the Order", 1, 2, 2, 35, 100, 2,
                                                   "See maakond ei kuulu sulle !"},
                                           Refusal{"landing in the Order's county with room to spare", 1, 13,
                                                   13, 35, 0, 13, "See maakond ei kuulu sulle !"},
                                           Refusal{"embarking away from the ships", 0, 13, 1, 35, 1, 0,
                                                   "Mehed on ju laevadest kaugel !"},
                                           Refusal{"embarking from a foreign shore the ships are not at", 0,
                                                   16, 17, 35, 1, 0, "Mehed on ju laevadest kaugel !"},
                                           Refusal{"embarking one man more than the ships carry", 0, 13, 13,
                                                   2, 61, 0, "Ühte laeva mahub 30 meest !"},
                                           Refusal{"embarking men with no ships", 0, 13, 13, 0, 1, 0,
                                                   "Ühte laeva mahub 30 meest !"}));

struct Boarding {
    const char* what;
    uint8_t onShips;
    uint8_t place;  // armyCounty = fleetPosition
    uint16_t ships;
    uint16_t soldiers;
};

void PrintTo(const Boarding& b, std::ostream* os) {
    *os << b.what;
}

class FleetBoarding : public Fleet, public ::testing::WithParamInterface<Boarding> {};

// One visit to the menu goes aboard or ashore; the next undoes it and the
// screen is as it was.
TEST_P(FleetBoarding, GoesAndComesBackCleanly) {
    const Boarding& b = GetParam();
    begin(aboard + leaveFromTop);
    state.ships = b.ships;
    state.armySoldiers = b.soldiers;
    place(b.onShips, b.place, b.place);
    const std::vector<uint8_t> startScreen = screen();
    // Decides which marker to look for: the raid marker on a foreign shore, the army marker in a
    // county.
    const bool foreign = b.place > countyCount;

    ASSERT_TRUE(runFleet());
    EXPECT_EQ(state.armyOnShips, b.onShips ? 0 : 1);
    EXPECT_EQ(state.armyCounty, b.place);
    EXPECT_EQ(state.fleetPosition, b.place);
    EXPECT_EQ(state.armySoldiers, b.soldiers);
    const bool ashore = state.armyOnShips == 0;
    if (foreign) {
        EXPECT_EQ(raidMarkerAt(b.place), ashore);
    } else {
        EXPECT_EQ(armyMarkerAt(b.place), ashore);
    }
    // The status line right after the choice, before leaving clears it.
    const auto status = textsAt(45, 410);
    // Leaving the menu writes to the status line once more, so the text shown by the choice is the
    // last but one, and at least two entries must exist.
    ASSERT_GE(status.size(), 2u);
    EXPECT_EQ(status[status.size() - 2].text, ashore ? "" : cp437("Malev on laevadel"));
    if (foreign && ashore) {
        // The marker is drawn 20 pixels in from raidStartPos and is 20 pixels wide, so its stored
        // centre is at 20 + 10 = 30.
        EXPECT_EQ(state.raidMarkerX, raidStartPos[b.place].x + 30);
        EXPECT_EQ(state.raidMarkerY, raidStartPos[b.place].y + 30);
    }

    // There is no begin() here: the second visit must start from the state and screen the first
    // one left, or it would not prove that the two cancel out.
    queueScript(aboard + leaveFromTop);
    ASSERT_TRUE(runFleet());
    EXPECT_EQ(state.armyOnShips, b.onShips);
    EXPECT_EQ(state.armyCounty, b.place);
    EXPECT_EQ(firstDifference(startScreen), "");
}

// Two ships carry exactly 2 x 30 = 60 men. For 2185 ships the product is 65550, which cut to 16
// bits would be 14 and wrongly refuse 65535 men. The last case shows that the ship limit does not
// apply on a foreign shore: 500 men embark with no ships.
INSTANTIATE_TEST_SUITE_P(
    Accepted, FleetBoarding,
    ::testing::Values(Boarding{"embarking exactly as many men as the ships carry", 0, 13, 2, 60},
                      Boarding{"embarking no men with no ships", 0, 13, 0, 0},
                      // 30 x 2185 does not fit 16 bits
                      Boarding{"embarking a full army on a huge fleet", 0, 2, 2185, 65535},
                      Boarding{"landing on a free coast", 1, 2, 35, 100},
                      Boarding{"landing on a foreign shore", 1, 16, 35, 100},
                      Boarding{"embarking from a foreign shore with no ships", 0, 17, 0, 500}));

TEST_F(Fleet, LandingOnAForeignShoreAsksNoOwner) {
    begin(aboard + leaveFromTop);
    place(1, 15, 15);
    ASSERT_TRUE(runFleet());
    EXPECT_EQ(state.armyOnShips, 0);
    EXPECT_EQ(state.armyCounty, 15);
    EXPECT_TRUE(raidMarkerAt(15));
    EXPECT_EQ(countText("See maakond ei kuulu sulle !"), 0);
}

// --- Voyages -----------------------------------------------------------------

struct Voyage {
    const char* what;
    uint8_t from;
    std::string moves;  // between choosing "Meresõit" and the end of the voyage
    uint8_t to;
};

void PrintTo(const Voyage& v, std::ostream* os) {
    *os << v.what;
}

class FleetVoyages : public Fleet, public ::testing::WithParamInterface<Voyage> {};

TEST_P(FleetVoyages, EndWhereTheMovesLead) {
    const Voyage& v = GetParam();
    // Each voyage is sailed twice. With the army aboard, armyCounty must follow the fleet to its
    // new position; with the army ashore it must stay 13.
    for (uint8_t onShips : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(onShips ? "army aboard" : "army ashore in Sakala");
        begin(voyageFromTop + v.moves + leaveAfterVoyage);
        place(onShips, onShips ? v.from : 13, v.from);
        // Starting from one, the voyage makes two. That is short of the fourth, which would close
        // the menu before leaveAfterVoyage is played. Voyages that end where they began count as
        // well.
        state.voyageCount = 1;
        ASSERT_TRUE(runFleet());
        EXPECT_EQ(state.fleetPosition, v.to);
        EXPECT_EQ(state.armyCounty, onShips ? v.to : 13);
        EXPECT_EQ(state.voyageCount, 2);
        EXPECT_EQ(state.monthOver, 0);
        EXPECT_EQ(state.leaveSubmenu, 0);
    }
}

// A move with no sea position in that direction leaves the ship where it is, as "against the
// coast" shows. Capital M and P act as Right and Down, since those letters share their codes with
// the second byte of the DOS arrow keys: from 1 they lead to 17, as the arrows do.
INSTANTIATE_TEST_SUITE_P(
    Arrows, FleetVoyages,
    ::testing::Values(
        Voyage{"around the west", 1, "key Right\nkey Down\nkey Left\nkey Up\nkey Up\nkey Up\n" + endVoyage,
               3},
        Voyage{"down the east coast", 3, "key Right\nkey Down\nkey Down\nkey Down\nkey Right\n" + endVoyage,
               15},
        Voyage{"against the coast", 3, "key Up\nkey Left\n" + endVoyage, 3},
        Voyage{"from 15 on", 15, "key Right\nkey Down\nkey Up\nkey Left\n" + endVoyage, 10},
        Voyage{"capital letters steer", 1, "text M\ntext P\n" + endVoyage, 17},
        Voyage{"Esc, the right button and other keys do nothing", 1,
               "key Esc\npress right\nrelease right\ntext a\nkey Space\nkey Right\n" + endVoyage, 13},
        Voyage{"a voyage back to the start", 6, "key Down\nkey Up\n" + endVoyage, 6},
        Voyage{"no move at all", 12, endVoyage, 12}));

// The edges belong to the boxes. Position 1 takes a click at (80, 251), while x = 79 misses. The
// Jätkamine row takes y from 190 to 210, while 189 and 211 miss and the voyage goes on. Where the
// boxes of 14 and 15 overlap, 15 wins.
INSTANTIATE_TEST_SUITE_P(
    Clicks, FleetVoyages,
    ::testing::Values(Voyage{"straight across the map", 1, clickSea(15) + endVoyage, 15},
                      Voyage{"then on by arrow", 17, clickSea(3) + "key Right\n" + endVoyage, 6},
                      Voyage{"on the overlap of 14 and 15", 1, "click 465 200\n" + endVoyage, 15},
                      Voyage{"on 14 beside the overlap", 1, "click 450 215\n" + endVoyage, 14},
                      Voyage{"on the box's far corner", 2, "click 110 276\nkey Down\n" + endVoyage, 16},
                      Voyage{"on the box's bottom-left corner", 1, "click 446 219\n" + endVoyage, 14},
                      Voyage{"on the box's first corner", 14, "click 80 251\n" + endVoyage, 1},
                      Voyage{"beside the box", 2, "click 79 251\nclick 60 250\n" + endVoyage, 2},
                      Voyage{"the Jätkamine row ends the voyage", 1, clickSea(6) + "click 580 200\n", 6},
                      Voyage{"the row's far corner", 1, clickSea(10) + "click 630 210\n", 10},
                      Voyage{"beside the row goes on", 1,
                             "click 580 211\nclick 580 189\n" + clickSea(2) + "click 530 190\n", 2}));

TEST_F(Fleet, AfterAVoyageTheMenuStandsAgainAroundTheNewPlace) {
    begin(voyageFromTop + clickSea(10) + endVoyage);
    const std::vector<uint8_t> startScreen = screen();
    // The script ends with the voyage, so the menu is still open, and its anchors are still on the
    // map when the screen is compared.
    EXPECT_FALSE(runFleet());
    EXPECT_EQ(state.fleetPosition, 10);
    std::vector<uint8_t> expected = startScreen;
    xorShip(expected, 1);
    xorShip(expected, 10);
    for (int p : existingSeaPositions())
        if (p != 10) xorAnchor(expected, p);
    EXPECT_EQ(firstMapDifference(expected), "");
    const char* const items[3] = {"Peale/maha", "Meresõit", "Jätkamine"};
    for (int i = 1; i <= 3; ++i) {
        const auto texts = textsAt(583, 130 + 20 * i);
        ASSERT_FALSE(texts.empty());
        // The rows were drawn before the voyage too, so the last text at each one is what shows
        // now.
        EXPECT_EQ(texts.back().text, cp437(items[i - 1]));
        EXPECT_EQ(texts.back().colour, i == 2 ? 14 : 1) << "the choice stays on the voyage";
    }
}

// Soopoolitse's marker reaches over the ship at its coast: after landing
// there and sailing away, the map under the marker holds no piece of the ship.
TEST_F(Fleet, TheShipSailsFromUnderSoopoolitsesMarkerWithoutATrace) {
    // After boarding or landing the choice is still on item 1, so voyageFromTop can follow
    // directly.
    begin(aboard + voyageFromTop + clickSea(10) + endVoyage + leaveAfterVoyage);
    place(1, 12, 12);
    const std::vector<uint8_t> startScreen = screen();
    ASSERT_TRUE(runFleet());
    ASSERT_EQ(state.armyOnShips, 0);
    ASSERT_EQ(state.fleetPosition, 10);
    // The starting screen was copied with the army aboard and so has no marker. Removing the
    // marker brings back the background saved under it, which is where a leftover piece of the
    // ship would appear.
    eraseArmyMarker(state);
    std::vector<uint8_t> expected = startScreen;
    xorShip(expected, 12);
    xorShip(expected, 10);
    EXPECT_EQ(firstMapDifference(expected), "");
}

TEST_F(Fleet, TheFourthVoyageEndsTheMonthAndTheMenu) {
    // No keys for leaving are queued: the third voyage is already counted, so this one is the
    // fourth and must close the menu without further input.
    begin(voyageFromTop + clickSea(16) + endVoyage);
    state.voyageCount = 3;
    const std::vector<uint8_t> startScreen = screen();
    ASSERT_TRUE(runFleet()) << "the menu should close by itself";
    EXPECT_EQ(state.voyageCount, 0);
    EXPECT_EQ(state.monthOver, 1);
    EXPECT_EQ(state.leaveSubmenu, 1);
    EXPECT_EQ(state.fleetPosition, 16);
    std::vector<uint8_t> expected = startScreen;
    xorShip(expected, 1);
    xorShip(expected, 16);
    EXPECT_EQ(firstDifference(expected), "") << "anchors gone, movement items back, status line clear";
}

// Two voyages in January, one in February: the first in March ends the month.
TEST_F(Fleet, VoyagesCountOnAcrossMonths) {
    auto voyages = [](int n) {
        std::string s = "key Down\nkey Enter\n" + endVoyage;
        // Only the first voyage needs Down; the choice then stays on item 2. Two voyages thus give
        // Down, Enter, Enter, Enter, Enter before the keys that leave.
        for (int i = 1; i < n; ++i) s += "key Enter\n" + endVoyage;
        return s + leaveAfterVoyage;
    };
    begin(voyages(2));
    ASSERT_TRUE(runFleet());
    EXPECT_EQ(state.voyageCount, 2);
    EXPECT_EQ(state.monthOver, 0);

    // Ending the month must keep voyageCount: it goes from 2 in January to 3 in February, and the
    // next voyage is the fourth.
    endMonth(state);
    queueScript(voyages(1));
    ASSERT_TRUE(runFleet());
    EXPECT_EQ(state.month, 2);
    EXPECT_EQ(state.voyageCount, 3);
    EXPECT_EQ(state.monthOver, 0);

    endMonth(state);
    queueScript(voyageFromTop + endVoyage);
    ASSERT_TRUE(runFleet());
    EXPECT_EQ(state.month, 3);
    EXPECT_EQ(state.monthOver, 1);
    EXPECT_EQ(state.leaveSubmenu, 1);
    EXPECT_EQ(state.voyageCount, 0);
}

// The same through the main menu: two voyages in January, one in February,
// and the first of March ends March.
TEST_F(Fleet, TheFourthVoyageEndsAMonthTwoMonthsLater) {
    // The first Down and Enter open the movements menu; three more Downs go from its item 1 to
    // item 4, the fleet.
    const std::string toFleet = "key Down\nkey Enter\nkey Down\nkey Down\nkey Down\nkey Enter\n";
    // Out of the fleet menu, one Down goes from item 4 to item 5 of the movements menu, which
    // closes it; the remaining keys choose Pass in the main menu.
    const std::string backAndPass =
        leaveAfterVoyage + "key Down\nkey Enter\n" + "key Down\nkey Down\nkey Down\nkey Enter\n";
    const std::string voyage = "key Enter\n" + endVoyage;           // with the choice on "Meresõit"
    // March has no keys for leaving or passing, so the month can reach 4 only if the fourth voyage
    // closes both menus and ends the month itself.
    begin(toFleet + "key Down\n" + voyage + voyage + backAndPass +  // January
          toFleet + "key Down\n" + voyage + backAndPass +           // February
          toFleet + "key Down\n" + voyage);                         // March
    // The campaign is still running when the script ends, so false is the expected result here.
    EXPECT_FALSE(runToEnd([&] { playCampaign(state); }));
    EXPECT_EQ(state.year, 1205);
    EXPECT_EQ(state.month, 4) << "March ended without a Pass";
    EXPECT_EQ(state.voyageCount, 0);
    EXPECT_EQ(state.fleetPosition, 1);
}

// --- What the map and the panel show ----------------------------------------

TEST_F(Fleet, AnchorsMarkEveryOtherPositionWhileTheMenuIsOpen) {
    // An empty script leaves the menu as first drawn, waiting for its first key.
    begin("");
    const std::vector<uint8_t> startScreen = screen();
    EXPECT_FALSE(runFleet());
    std::vector<uint8_t> expected = startScreen;
    for (int p : existingSeaPositions())
        if (p != 1) xorAnchor(expected, p);
    EXPECT_EQ(firstMapDifference(expected), "");
    for (uint8_t i = 1; i <= 3; ++i) {
        const auto texts = textsAt(583, 130 + 20 * i);
        ASSERT_FALSE(texts.empty()) << "item " << int(i);
        EXPECT_EQ(texts.front().text, cp437(i == 1 ? "Peale/maha" : i == 2 ? "Meresõit" : "Jätkamine"));
        // The first drawing of each row is in the plain colour 1, even for the chosen item; the
        // highlight in colour 14 is drawn over it later.
        EXPECT_EQ(texts.front().colour, 1);
    }
    EXPECT_EQ(countColour(530, 220, 635, 255, 1), 0) << "items 4 and 5 are cleared";
}

TEST_F(Fleet, WhileSailingTheShipStandsWhereTheFleetWouldGo) {
    begin(voyageFromTop + "key Right\nkey Down\n");
    const std::vector<uint8_t> startScreen = screen();
    EXPECT_FALSE(runFleet());
    std::vector<uint8_t> expected = startScreen;
    xorShip(expected, 1);
    xorShip(expected, 17);
    // Position 1 gets an anchor although state still has the fleet there: the anchors go by the
    // ship on the map, not by fleetPosition.
    for (int p : existingSeaPositions())
        if (p != 17) xorAnchor(expected, p);
    EXPECT_EQ(firstMapDifference(expected), "");
    EXPECT_EQ(state.fleetPosition, 1) << "the fleet moves only when the voyage ends";
    ASSERT_NE(findText("Meresõit"), nullptr);
    EXPECT_EQ(findText("Meresõit")->y, 410);
    const auto row3 = textsAt(583, 190);
    ASSERT_FALSE(row3.empty());
    EXPECT_EQ(row3.back().colour, 14);
    EXPECT_EQ(countColour(530, 150, 635, 190, 1), 0) << "items 1 and 2 are cleared";
}

// Whatever the menu drew is gone when it closes, down to the last pixel.
TEST_F(Fleet, LeavingGivesBackTheScreen) {
    // The third case sails through 13 and 12 and back to 1, with an ignored Esc between. Each move
    // toggles the ship and anchors, so one toggle too many or too few would leave pixels behind.
    const std::string cases[] = {
        leaveFromTop,
        aboard + leaveFromTop,  // refused: the army is in Sakala, the ships off Saaremaa
        voyageFromTop + "key Right\nkey Esc\n" + clickSea(12) + clickSea(1) + endVoyage + leaveAfterVoyage,
    };
    for (const std::string& script : cases) {
        SCOPED_TRACE(script);
        begin(script);
        const std::vector<uint8_t> startScreen = screen();
        ASSERT_TRUE(runFleet());
        EXPECT_EQ(state.fleetPosition, 1);
        EXPECT_EQ(firstDifference(startScreen), "");
    }
}

TEST_F(Fleet, AboardStatus) {
    begin("");
    // The order shows that the text can be cleared after being drawn and drawn again after being
    // cleared. Pixels and recorded texts are both checked, because an empty text in the trace does
    // not prove that the old yellow pixels are gone.
    for (uint8_t onShips : {uint8_t{1}, uint8_t{0}, uint8_t{1}}) {
        clearTrace();
        state.armyOnShips = onShips;
        showAboardStatus(state);
        EXPECT_EQ(statusYellow() > 0, onShips == 1);
        ASSERT_FALSE(textsAt(45, 410).empty());
        EXPECT_EQ(textsAt(45, 410).back().text, onShips ? cp437("Malev on laevadel") : "");
    }
}

}  // namespace
