#include "options/save_slot.h"

#include <algorithm>

#include "platform/cp437.h"
#include "platform/graphics.h"

// Last: the calls game code must not make stop compiling here.
#include "platform/forbidden.h"

namespace {

// Where the fields stand inside a slot and inside its county records.
namespace at {
constexpr int soldiers = 0;
constexpr int catapults = 2;
constexpr int siegeTowers = 4;
constexpr int hasFortress = 6;
constexpr int reserved = 7;
constexpr int owner = 11;

constexpr int armySoldiers = 168;
constexpr int armyCatapults = 170;
constexpr int armySiegeTowers = 172;
constexpr int ships = 174;
constexpr int orderSoldiers = 176;
constexpr int orderCatapults = 178;
constexpr int orderSiegeTowers = 180;
constexpr int year = 182;
constexpr int money = 184;
constexpr int raidMarkerX = 186;
constexpr int raidMarkerY = 188;
constexpr int armyCounty = 190;
constexpr int month = 191;
constexpr int fleetPosition = 192;
constexpr int voyageCount = 193;
constexpr int orderConquered = 194;
constexpr int fortressCount = 195;
constexpr int armyOnShips = 196;
constexpr int soundOn = 197;
}  // namespace at

constexpr int countyAt(int county) {
    return countyRecordSize * (county - 1);
}

uint16_t get16(const SaveSlot& slot, int offset) {
    return static_cast<uint16_t>(slot[offset] | slot[offset + 1] << 8);
}

void put16(SaveSlot& slot, int offset, uint16_t value) {
    slot[offset] = static_cast<uint8_t>(value & 0xFF);
    slot[offset + 1] = static_cast<uint8_t>(value >> 8);
}

std::string notFlag(const std::string& what, uint8_t value) {
    return what + " " + std::to_string(value) + " is not 0 or 1";
}

std::string outside(const std::string& what, unsigned value, const char* range) {
    return what + " " + std::to_string(value) + " is outside " + range;
}

bool isPlace(uint8_t value) {
    return value >= 1 && value <= placeCount;
}

// The campaign starts in 1205. Year 65535 would wrap to 0 in the next
// January, and the Order, which attacks from 1208 on, would never attack
// again; four digits are also what the date panel holds.
constexpr uint16_t firstYear = 1205;
constexpr uint16_t lastYear = 9999;

}  // namespace

// Every value that a game in play can hold: anything else would send the
// drawing or the tables out of their bounds later.
std::string slotProblem(const SaveSlot& slot) {
    for (int c = 1; c <= countyCount; ++c) {
        const std::string county = countyNames[c];
        const uint8_t fortress = slot[countyAt(c) + at::hasFortress];
        if (fortress > 1) return notFlag(county + "'s fortress flag", fortress);
        // Its marker would stand at the map's corner.
        if (fortress && !fortressSite[c]) return county + " has a fortress but no place for one";
        if (slot[countyAt(c) + at::owner] > 1)
            return notFlag(county + "'s owner", slot[countyAt(c) + at::owner]);
    }
    const uint8_t armyCounty = slot[at::armyCounty];
    const uint8_t fleet = slot[at::fleetPosition];
    const uint8_t aboard = slot[at::armyOnShips];
    if (!isPlace(armyCounty)) return outside("the army's place", armyCounty, "1..17");
    if (!isPlace(fleet)) return outside("the fleet's place", fleet, "1..17");
    if (seaPositions[fleet].x == 0 && seaPositions[fleet].y == 0)
        return "the fleet lies at " + std::to_string(fleet) + ", which has no coast";
    if (slot[at::month] < 1 || slot[at::month] > 12) return outside("month", slot[at::month], "1..12");
    const uint16_t year = get16(slot, at::year);
    if (year < firstYear || year > lastYear) return outside("year", year, "1205..9999");
    if (slot[at::voyageCount] > 3) return outside("the voyage count", slot[at::voyageCount], "0..3");
    if (aboard > 1) return notFlag("the aboard flag", aboard);
    if (slot[at::soundOn] > 1) return notFlag("the sound flag", slot[at::soundOn]);
    // On a foreign shore the raid-party marker is drawn around this centre.
    if (armyCounty > countyCount && !aboard) {
        const uint16_t x = get16(slot, at::raidMarkerX);
        const uint16_t y = get16(slot, at::raidMarkerY);
        if (x < 10 || x + 10 > screenWidth || y < 10 || y + 10 > screenHeight)
            return "the raid marker at (" + std::to_string(x) + ", " + std::to_string(y) +
                   ") does not fit the screen";
    }
    return "";
}

std::string dateLabel(uint8_t month, uint16_t year) {
    std::string text = cp437(monthName(month)) + " " + std::to_string(year);
    if (text.size() > 16) text.resize(16);
    return text;
}

SaveSlot slotOf(const std::vector<uint8_t>& file, int k) {
    SaveSlot slot{};
    if (k < 1 || k > saveSlotCount) return slot;
    const size_t start = static_cast<size_t>(saveSlotSize) * static_cast<size_t>(k - 1);
    for (size_t i = 0; i < slot.size() && start + i < file.size(); ++i) slot[i] = file[start + i];
    return slot;
}

SlotReserved reservedBytes(const SaveSlot& slot) {
    SlotReserved reserved{};
    for (int c = 1; c <= countyCount; ++c)
        std::copy_n(slot.begin() + countyAt(c) + at::reserved, 4, reserved[c - 1].begin());
    return reserved;
}

SaveSlot encodeSlot(const CampaignState& state, uint8_t sound, const SlotReserved& reserved) {
    SaveSlot slot{};
    for (int c = 1; c <= countyCount; ++c) {
        const County& county = state.counties[c];
        const int base = countyAt(c);
        put16(slot, base + at::soldiers, county.soldiers);
        put16(slot, base + at::catapults, county.catapults);
        put16(slot, base + at::siegeTowers, county.siegeTowers);
        slot[base + at::hasFortress] = county.hasFortress;
        std::copy(reserved[c - 1].begin(), reserved[c - 1].end(), slot.begin() + base + at::reserved);
        slot[base + at::owner] = county.owner;
    }
    put16(slot, at::armySoldiers, state.armySoldiers);
    put16(slot, at::armyCatapults, state.armyCatapults);
    put16(slot, at::armySiegeTowers, state.armySiegeTowers);
    put16(slot, at::ships, state.ships);
    put16(slot, at::orderSoldiers, state.orderSoldiers);
    put16(slot, at::orderCatapults, state.orderCatapults);
    put16(slot, at::orderSiegeTowers, state.orderSiegeTowers);
    put16(slot, at::year, state.year);
    put16(slot, at::money, static_cast<uint16_t>(state.money));
    put16(slot, at::raidMarkerX, state.raidMarkerX);
    put16(slot, at::raidMarkerY, state.raidMarkerY);
    slot[at::armyCounty] = state.armyCounty;
    slot[at::month] = state.month;
    slot[at::fleetPosition] = state.fleetPosition;
    slot[at::voyageCount] = state.voyageCount;
    slot[at::orderConquered] = state.orderConquered;
    slot[at::fortressCount] = state.fortressCount;
    slot[at::armyOnShips] = state.armyOnShips;
    slot[at::soundOn] = sound;
    return slot;
}

bool decodeSlot(const SaveSlot& slot, CampaignState& state, uint8_t& sound) {
    if (!slotProblem(slot).empty()) return false;
    uint8_t fallen = 0;
    for (int c = 1; c <= countyCount; ++c) {
        County& county = state.counties[c];
        const int base = countyAt(c);
        county.soldiers = get16(slot, base + at::soldiers);
        county.catapults = get16(slot, base + at::catapults);
        county.siegeTowers = get16(slot, base + at::siegeTowers);
        county.hasFortress = slot[base + at::hasFortress];
        county.owner = slot[base + at::owner];
        fallen = static_cast<uint8_t>(fallen + county.owner);
    }
    state.armySoldiers = get16(slot, at::armySoldiers);
    state.armyCatapults = get16(slot, at::armyCatapults);
    state.armySiegeTowers = get16(slot, at::armySiegeTowers);
    state.ships = get16(slot, at::ships);
    state.orderSoldiers = get16(slot, at::orderSoldiers);
    state.orderCatapults = get16(slot, at::orderCatapults);
    state.orderSiegeTowers = get16(slot, at::orderSiegeTowers);
    state.year = get16(slot, at::year);
    state.money = static_cast<int16_t>(get16(slot, at::money));
    state.raidMarkerX = get16(slot, at::raidMarkerX);
    state.raidMarkerY = get16(slot, at::raidMarkerY);
    state.armyCounty = slot[at::armyCounty];
    state.month = slot[at::month];
    state.fleetPosition = slot[at::fleetPosition];
    state.voyageCount = slot[at::voyageCount];
    state.orderConquered = fallen;
    state.fortressCount = slot[at::fortressCount];
    state.armyOnShips = slot[at::armyOnShips];
    if (state.armyOnShips) state.armyCounty = state.fleetPosition;
    sound = slot[at::soundOn];
    return true;
}

std::string slotLabel(const SaveSlot& slot) {
    return dateLabel(slot[at::month], get16(slot, at::year));
}
