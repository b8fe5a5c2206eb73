// SPDX-License-Identifier: GPL-3.0-or-later
#include "options/save_slot.h"

#include <algorithm>
#include <type_traits>
#include <variant>

#include "pc/cp437.h"
#include "pc/graphics.h"

// Last: the calls game code must not make stop compiling here.
#include "pc/forbidden.h"

namespace {

// A field of a record and the member of the game's record it holds: 8 bits
// or 16 bits little-endian, as wide as the member.
template <typename Record>
using RecordMember = std::variant<uint8_t Record::*, uint16_t Record::*, int16_t Record::*>;

template <typename Record>
struct SlotField {
    int offset;
    RecordMember<Record> member;
};

// A county record: 12 bytes, county 1 first from the slot's start. Bytes 7 to
// 10 are reserved; the game never looks at them and a save keeps them.
constexpr int reservedAt = 7;
constexpr int reservedSize = 4;
constexpr SlotField<County> countyFields[] = {
    {0, &County::soldiers},    {2, &County::catapults}, {4, &County::siegeTowers},
    {6, &County::hasFortress}, {11, &County::owner},
};

// After the fourteen county records. The income, the march count and the
// flags of the month are not kept.
constexpr SlotField<CampaignState> campaignFields[] = {
    {168, &CampaignState::armySoldiers},
    {170, &CampaignState::armyCatapults},
    {172, &CampaignState::armySiegeTowers},
    {174, &CampaignState::ships},
    {176, &CampaignState::orderSoldiers},
    {178, &CampaignState::orderCatapults},
    {180, &CampaignState::orderSiegeTowers},
    {182, &CampaignState::year},
    {184, &CampaignState::money},
    {186, &CampaignState::raidMarkerX},
    {188, &CampaignState::raidMarkerY},
    {190, &CampaignState::armyCounty},
    {191, &CampaignState::month},
    {192, &CampaignState::fleetPosition},
    {193, &CampaignState::voyageCount},
    {194, &CampaignState::orderConquered},
    {195, &CampaignState::fortressCount},
    {196, &CampaignState::armyOnShips},
};
// The sound switch is the program's, not the campaign's.
constexpr int soundOnAt = 197;

constexpr int countyAt(int county) {
    return countyRecordSize * (county - 1);
}

template <typename T>
void put(SaveSlot& slot, int offset, T value) {
    const auto bits = static_cast<std::make_unsigned_t<T>>(value);
    slot[offset] = static_cast<uint8_t>(bits & 0xFF);
    if constexpr (sizeof(T) == 2) slot[offset + 1] = static_cast<uint8_t>(bits >> 8);
}

template <typename T>
T get(const SaveSlot& slot, int offset) {
    if constexpr (sizeof(T) == 1) {
        return slot[offset];
    } else {
        return static_cast<T>(static_cast<uint16_t>(slot[offset] | slot[offset + 1] << 8));
    }
}

template <typename Record, size_t n>
void writeFields(SaveSlot& slot, int base, const Record& record, const SlotField<Record> (&fields)[n]) {
    for (const SlotField<Record>& field : fields)
        std::visit([&](auto member) { put(slot, base + field.offset, record.*member); }, field.member);
}

template <typename Record, size_t n>
void readFields(const SaveSlot& slot, int base, Record& record, const SlotField<Record> (&fields)[n]) {
    for (const SlotField<Record>& field : fields) {
        std::visit(
            [&](auto member) {
                using Value = std::remove_reference_t<decltype(record.*member)>;
                record.*member = get<Value>(slot, base + field.offset);
            },
            field.member);
    }
}

// Every field of the slot into the campaign as it stands, nothing checked.
void readSlot(const SaveSlot& slot, CampaignState& state, uint8_t& sound) {
    for (int c = 1; c <= countyCount; ++c) readFields(slot, countyAt(c), state.counties[c], countyFields);
    readFields(slot, 0, state, campaignFields);
    sound = slot[soundOnAt];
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

// Every value that a game in play can hold: anything else would send the
// drawing or the tables out of their bounds later.
std::string problemIn(const CampaignState& read, uint8_t sound) {
    for (int c = 1; c <= countyCount; ++c) {
        const std::string county = countyNames[c];
        const County& record = read.counties[c];
        if (record.hasFortress > 1) return notFlag(county + "'s fortress flag", record.hasFortress);
        // Its marker would stand at the map's corner.
        if (record.hasFortress && !fortressSite[c]) return county + " has a fortress but no place for one";
        if (record.owner > 1) return notFlag(county + "'s owner", record.owner);
    }
    const uint8_t fleet = read.fleetPosition;
    if (!isPlace(read.armyCounty)) return outside("the army's place", read.armyCounty, "1..17");
    if (!isPlace(fleet)) return outside("the fleet's place", fleet, "1..17");
    if (seaPositions[fleet].x == 0 && seaPositions[fleet].y == 0)
        return "the fleet lies at " + std::to_string(fleet) + ", which has no coast";
    if (read.month < 1 || read.month > 12) return outside("month", read.month, "1..12");
    if (read.year < firstYear || read.year > lastYear) return outside("year", read.year, "1205..9999");
    if (read.voyageCount > 3) return outside("the voyage count", read.voyageCount, "0..3");
    if (read.armyOnShips > 1) return notFlag("the aboard flag", read.armyOnShips);
    if (sound > 1) return notFlag("the sound flag", sound);
    // On a foreign shore the raid-party marker is drawn around this centre.
    if (read.armyCounty > countyCount && !read.armyOnShips) {
        const uint16_t x = read.raidMarkerX;
        const uint16_t y = read.raidMarkerY;
        if (x < 10 || x + 10 > screenWidth || y < 10 || y + 10 > screenHeight)
            return "the raid marker at (" + std::to_string(x) + ", " + std::to_string(y) +
                   ") does not fit the screen";
    }
    return "";
}

}  // namespace

std::string slotProblem(const SaveSlot& slot) {
    CampaignState read{};
    uint8_t sound = 0;
    readSlot(slot, read, sound);
    return problemIn(read, sound);
}

std::string savedGamesProblem(const std::vector<uint8_t>& file) {
    if (file.size() < saveFileSize)
        return std::to_string(file.size()) + " bytes, where six slots need " + std::to_string(saveFileSize);
    for (int k = 1; k <= saveSlotCount; ++k)
        if (const std::string problem = slotProblem(slotOf(file, k)); !problem.empty())
            return "slot " + std::to_string(k) + ": " + problem;
    return "";
}

std::vector<uint8_t> newSavedGames() {
    // A new game leaves the raid marker unset; an unplayed slot keeps it at 0.
    CampaignState state{};
    newGame(state);
    const SaveSlot slot = encodeSlot(state, 1, SlotReserved{});
    std::vector<uint8_t> file;
    for (int k = 0; k < saveSlotCount; ++k) file.insert(file.end(), slot.begin(), slot.end());
    return file;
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
        std::copy_n(slot.begin() + countyAt(c) + reservedAt, reservedSize, reserved[c - 1].begin());
    return reserved;
}

SaveSlot encodeSlot(const CampaignState& state, uint8_t sound, const SlotReserved& reserved) {
    SaveSlot slot{};
    for (int c = 1; c <= countyCount; ++c) {
        writeFields(slot, countyAt(c), state.counties[c], countyFields);
        std::copy(reserved[c - 1].begin(), reserved[c - 1].end(), slot.begin() + countyAt(c) + reservedAt);
    }
    writeFields(slot, 0, state, campaignFields);
    slot[soundOnAt] = sound;
    return slot;
}

bool decodeSlot(const SaveSlot& slot, CampaignState& state, uint8_t& sound) {
    CampaignState read = state;
    uint8_t readSound = 0;
    readSlot(slot, read, readSound);
    if (!problemIn(read, readSound).empty()) return false;
    uint8_t fallen = 0;
    for (int c = 1; c <= countyCount; ++c) fallen = static_cast<uint8_t>(fallen + read.counties[c].owner);
    read.orderConquered = fallen;
    if (read.armyOnShips) read.armyCounty = read.fleetPosition;
    state = read;
    sound = readSound;
    return true;
}

void slotDate(const SaveSlot& slot, uint8_t& month, uint16_t& year) {
    CampaignState read{};
    uint8_t sound = 0;
    readSlot(slot, read, sound);
    month = read.month;
    year = read.year;
}

std::string slotLabel(const SaveSlot& slot) {
    uint8_t month = 0;
    uint16_t year = 0;
    slotDate(slot, month, year);
    return dateLabel(month, year);
}
