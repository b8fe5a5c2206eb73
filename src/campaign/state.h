// SPDX-License-Identifier: GPL-3.0-or-later
// The one record of a campaign and the constant tables of the map.
#pragma once

#include <cstdint>

enum CountyOwner : uint8_t { ownerFree = 0, ownerOrder = 1 };

constexpr int countyCount = 14;
constexpr int placeCount = 17;  // counties 1..14 and the foreign shores 15..17

struct County {
    uint16_t soldiers;
    uint16_t catapults;
    uint16_t siegeTowers;
    uint8_t hasFortress;
    uint8_t owner;
};

struct CampaignState {
    County counties[countyCount + 1];  // 1..14; entry 0 unused
    int16_t money;
    int16_t income;
    uint16_t armySoldiers;
    uint16_t armyCatapults;
    uint16_t armySiegeTowers;
    uint8_t armyCounty;
    uint8_t armyOnShips;
    uint16_t ships;
    uint8_t fleetPosition;
    uint8_t voyageCount;
    uint8_t marchCount;
    uint8_t fortressCount;
    uint16_t orderSoldiers;
    uint16_t orderCatapults;
    uint16_t orderSiegeTowers;
    uint8_t orderConquered;
    uint16_t year;
    uint8_t month;
    uint16_t raidMarkerX;
    uint16_t raidMarkerY;
    uint8_t quitRequested;
    uint8_t monthOver;
    uint8_t leaveSubmenu;
    uint8_t submenuChoice;
    uint8_t submenuKey;
    uint8_t pickedCounty;
    uint16_t battleEstonians;
    uint8_t battleResult;
};

struct Point {
    int16_t x, y;
};

struct Box {
    int16_t left, top, right, bottom;
};

struct Arrows {
    uint8_t up, down, left, right;
};

struct InitialCounty {
    uint16_t soldiers;
    uint16_t catapults;
    uint16_t siegeTowers;
    uint8_t hasFortress;
};

// All indexed by county number 1..14 (entry 0 unused), in map coordinates:
// add (mapLeft, mapTop) of main_screen.h for the screen.
extern const char* const countyNames[countyCount + 1];  // UTF-8; convert with cp437()
extern const char partitiveEnding[countyCount + 1];
extern const InitialCounty initialCounties[countyCount + 1];
extern const uint8_t fortressSite[countyCount + 1];
extern const uint8_t neighbours[countyCount + 1][7];  // 0 ends a list
extern const Point countyFillPoint[countyCount + 1];
extern const Point armyMarkerPos[countyCount + 1];
extern const Point fortressMarkerPos[countyCount + 1];
extern const Box countyHitBox[countyCount + 1];
extern const Arrows countyArrows[countyCount + 1];
extern const Point seaPositions[placeCount + 1];  // 1..17; (0, 0) where there is no coast
// The islands of a county that the fill from its fill point cannot reach, each
// with a point inside it (map coordinates): every piece of a county changes
// with its owner. The map generator fails when a piece of land has none.
struct CountyIsland {
    uint8_t county;
    Point at;
};
constexpr int countyIslandCount = 7;
extern const CountyIsland countyIslands[countyIslandCount];
extern const char* const monthNames[13];  // 1..12, UTF-8
// The month's name, or "?" for a month outside 1..12 (from a damaged save).
const char* monthName(uint8_t month);
// By place 1..17: where a raid starts (Virumaa, Sakala and Ugandi border
// foreign land; 0 for the other counties) and where the army lands on
// a foreign shore (15..17); the raid marker's top-left is this point on the map.
extern const Point raidStartPos[placeCount + 1];
// By sea position 1..17: where each arrow key sails the fleet; 0 = no move.
extern const Arrows seaRoutes[placeCount + 1];

// Places aboard a ship; 30 × ships is formed in 32 bits.
constexpr uint32_t menPerShip = 30;

// Money never wraps and counts never go below 0 or past 16 bits.
constexpr int32_t moneyMin = -32768;
constexpr int32_t moneyMax = 32767;
constexpr uint16_t countMax = 65535;
int16_t clampMoney(int32_t value);
uint16_t clampCount(int32_t value);

// Places 1..14 are counties, 15..17 the foreign shores.
constexpr bool isCounty(int place) {
    return place >= 1 && place <= countyCount;
}
constexpr bool isForeignShore(int place) {
    return place > countyCount && place <= placeCount;
}

// True when `to` is in the neighbour list of `from`.
bool isNeighbour(int from, int to);
void newGame(CampaignState& state);
