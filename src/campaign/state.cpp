// SPDX-License-Identifier: GPL-3.0-or-later
#include "campaign/state.h"

#include "ui/translation.h"

// Last: the calls game code must not make stop compiling here.
#include "pc/forbidden.h"

// Holds the fixed map data of a campaign and the few functions that look things up in it or fill
// the state record. Apart from countyIslands and monthNames, the tables are indexed by county or
// place number with a blank entry 0, so a row moved in one table no longer matches the others.
// newGame copies the starting values into the caller's record. isNeighbour and monthName check the
// range before they index, and the two clamps narrow 32-bit results to the width of the state's
// fields.
const char* const countyNames[countyCount + 1] = {
    "",
    NC_("county", "Saaremaa"),
    NC_("county", "Läänemaa"),
    NC_("county", "Revala"),
    NC_("county", "Harjumaa"),
    NC_("county", "Järvamaa"),
    NC_("county", "Virumaa"),
    NC_("county", "Alempois"),
    NC_("county", "Nurmekund"),
    NC_("county", "Mõhu"),
    NC_("county", "Vaiga"),
    NC_("county", "Joggentagana"),
    NC_("county", "Soopoolitse"),
    NC_("county", "Sakala"),
    NC_("county", "Ugandi"),
};

// Follows the order of countyNames: 3 Revala takes 't', 7 Alempois 'i', 8 Nurmekund 'a'.
const char partitiveEnding[countyCount + 1] = {
    ' ', 'd', 'd', 't', 'd', 'd', 'd', 'i', 'a', 't', 't', 't', 't', 't', 't',
};

// Soldiers, catapults, siege towers, fortress: Saaremaa starts with 100, 10, 3 and none.
const InitialCounty initialCounties[countyCount + 1] = {
    {0, 0, 0, 0},   {100, 10, 3, 0}, {150, 0, 2, 1}, {130, 0, 1, 1}, {100, 0, 2, 0},
    {100, 0, 2, 0}, {200, 0, 5, 0},  {80, 0, 2, 0},  {50, 0, 4, 0},  {30, 0, 1, 0},
    {90, 0, 0, 0},  {60, 0, 1, 0},   {20, 0, 0, 0},  {180, 0, 2, 1}, {200, 0, 3, 0},
};

// The counties marked 1 are those with a point in fortressMarkerPos; change both together.
const uint8_t fortressSite[countyCount + 1] = {0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1, 1};

// Not symmetric: Ugandi lists Soopoolitse, Soopoolitse does not list Ugandi.
// Readers only ask whether one county is in another's list.
const uint8_t neighbours[countyCount + 1][7] = {
    {0},
    {2},
    {1, 3, 4, 7, 13},
    {2, 4, 5, 6},
    {2, 3, 5, 7},
    {3, 4, 6, 7, 8, 9, 10},
    {3, 5, 10},
    {2, 4, 5, 8, 13},
    {5, 7, 9, 13, 14},
    {5, 8, 10, 14},
    {5, 6, 9, 11, 12},
    {10, 12, 14},
    {10, 11},
    {2, 7, 8, 14},
    {8, 9, 11, 12, 13},
};

const Point countyFillPoint[countyCount + 1] = {
    {0, 0},     {65, 178},  {150, 88},  {240, 43},  {240, 88},  {315, 78},  {330, 33},  {280, 133},
    {310, 168}, {340, 168}, {395, 118}, {395, 173}, {405, 153}, {290, 183}, {340, 203},
};

const Point armyMarkerPos[countyCount + 1] = {
    {0, 0},     {64, 180},  {180, 140}, {254, 60},  {234, 122}, {300, 100}, {360, 74},  {260, 150},
    {297, 161}, {327, 162}, {350, 150}, {376, 180}, {392, 150}, {240, 220}, {390, 230},
};

const Point fortressMarkerPos[countyCount + 1] = {
    {0, 0}, {32, 203}, {160, 170}, {220, 54}, {227, 94}, {296, 130}, {340, 44},  {0, 0},
    {0, 0}, {0, 0},    {368, 125}, {0, 0},    {0, 0},    {274, 194}, {350, 240},
};

// Neighbouring boxes overlap: (300, 100) lies in both Revala's and Järvamaa's, so a hit alone does
// not settle the county.
const Box countyHitBox[countyCount + 1] = {
    {0, 0, 0, 0},         {4, 100, 120, 250},   {120, 100, 250, 230}, {160, 40, 310, 110},
    {220, 80, 290, 150},  {285, 75, 350, 160},  {310, 30, 480, 120},  {245, 130, 295, 190},
    {295, 160, 330, 200}, {325, 160, 350, 200}, {350, 120, 400, 180}, {350, 170, 415, 210},
    {400, 150, 420, 200}, {210, 180, 330, 280}, {330, 200, 440, 330},
};

// Targets for up, down, left, right, 0 for none. A step need not reverse: down from 5 gives 8, but
// up from 9 also gives 5.
const Arrows countyArrows[countyCount + 1] = {
    {0, 0, 0, 0},   {0, 0, 0, 2},    {3, 13, 1, 7},   {0, 4, 2, 6},   {3, 7, 2, 5},
    {3, 8, 4, 6},   {0, 10, 5, 0},   {4, 13, 2, 8},   {5, 13, 7, 9},  {5, 14, 8, 10},
    {6, 11, 9, 12}, {10, 14, 9, 12}, {10, 11, 10, 0}, {7, 14, 2, 14}, {11, 0, 13, 0},
};

// The places at (0, 0) are those with an empty row in seaRoutes, and no route there leads to them.
const Point seaPositions[placeCount + 1] = {
    {0, 0}, {60, 231},  {120, 196}, {174, 32},  {0, 0},     {0, 0},     {360, 11},  {0, 0},    {0, 0},
    {0, 0}, {401, 122}, {0, 0},     {422, 150}, {176, 236}, {426, 174}, {441, 164}, {60, 300}, {170, 334},
};

// A list, not indexed by county: Revala has three entries, so a reader has to walk all of it.
const CountyIsland countyIslands[countyIslandCount] = {
    {1, {70, 110}},   // Hiiumaa
    {1, {99, 292}},   // Ruhnu
    {2, {118, 103}},  // Vormsi
    {2, {167, 242}},  // Kihnu
    {3, {221, 18}},   // Naissaar
    {3, {176, 58}},   // the Pakri islands
    {3, {172, 59}},
};

const Point raidStartPos[placeCount + 1] = {
    {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},     {0, 0},     {474, 76},  {0, 0},    {0, 0},
    {0, 0}, {0, 0}, {0, 0}, {0, 0}, {244, 272}, {442, 310}, {476, 164}, {36, 314}, {202, 338},
};

// Two keys may share a target: from 6 both down and right sail to 10.
const Arrows seaRoutes[placeCount + 1] = {
    {},
    {2, 16, 0, 13},
    {3, 13, 1, 13},
    {0, 2, 0, 6},
    {},
    {},
    {0, 10, 3, 10},
    {},
    {},
    {},
    {6, 12, 6, 15},
    {},
    {10, 14, 10, 15},
    {2, 17, 1, 0},
    {12, 0, 12, 15},
    {12, 14, 12, 0},
    {1, 0, 0, 17},
    {13, 0, 16, 0},
};

const char* const monthNames[13] = {
    "",
    NC_("month", "jaanuar"),
    NC_("month", "veebruar"),
    NC_("month", "märts"),
    NC_("month", "aprill"),
    NC_("month", "mai"),
    NC_("month", "juuni"),
    NC_("month", "juuli"),
    NC_("month", "august"),
    NC_("month", "september"),
    NC_("month", "oktoober"),
    NC_("month", "november"),
    NC_("month", "detsember"),
};

const char* monthName(uint8_t month) {
    // Month 0 would give the empty name and 13 would read past the table.
    return month >= 1 && month <= 12 ? monthNames[month] : "?";
}

bool isNeighbour(int from, int to) {
    // Rejecting `to` = 0 matters too, as the zeros that pad the short lists would match it.
    if (!isCounty(from) || !isCounty(to)) return false;
    // Bounded by the array, not by a closing 0: Järvamaa's list fills all seven slots.
    for (uint8_t n : neighbours[from]) {
        if (n == to) return true;
    }
    return false;
}

// Overwrites the record in place. Fields not assigned here, such as the raid marker and the
// submenu fields, keep what the caller had in them.
void newGame(CampaignState& state) {
    state.money = 900;
    state.income = 100;
    for (int c = 1; c <= countyCount; ++c) {
        County& county = state.counties[c];
        county.soldiers = initialCounties[c].soldiers;
        county.catapults = initialCounties[c].catapults;
        county.siegeTowers = initialCounties[c].siegeTowers;
        county.hasFortress = initialCounties[c].hasFortress;
        county.owner = ownerFree;
    }
    state.year = 1205;
    state.month = 1;
    state.quitRequested = 0;
    state.armySoldiers = 1;
    state.armyCatapults = 0;
    state.armySiegeTowers = 0;
    state.armyCounty = 13;
    state.fleetPosition = 1;
    state.voyageCount = 0;
    state.marchCount = 0;
    state.ships = 35;
    // Must agree with initialCounties, where counties 2, 3 and 13 start with a fortress.
    state.fortressCount = 3;
    state.armyOnShips = 0;
    state.orderSoldiers = 0;
    state.orderCatapults = 0;
    state.orderSiegeTowers = 0;
    state.orderConquered = 0;
}

// The caller does the sum in 32 bits first: 32700 + 100 gives 32767 here, where a bare cast would
// wrap to -32736.
int16_t clampMoney(int32_t value) {
    if (value < moneyMin) return static_cast<int16_t>(moneyMin);
    if (value > moneyMax) return static_cast<int16_t>(moneyMax);
    return static_cast<int16_t>(value);
}

// 50 - 80 becomes 0, and 70000 becomes 65535 instead of wrapping to 4464.
uint16_t clampCount(int32_t value) {
    if (value < 0) return 0;
    if (value > countMax) return countMax;
    return static_cast<uint16_t>(value);
}
