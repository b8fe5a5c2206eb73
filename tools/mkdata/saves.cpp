// SEISUD.VRK as installed: six slots, each a new campaign of January 1205
// with the sound on, so that any slot loads into a playable game.
#include "campaign/state.h"
#include "mkdata.h"

namespace {

constexpr int slotCount = 6;
constexpr int slotSize = 198;

void put16(std::vector<uint8_t>& out, int value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// One slot: the fourteen county records of 12 bytes, then the campaign's
// figures in their fixed order.
std::vector<uint8_t> encodeSlot(const CampaignState& state, uint8_t sound) {
    std::vector<uint8_t> out;
    for (int c = 1; c <= countyCount; ++c) {
        const County& county = state.counties[c];
        put16(out, county.soldiers);
        put16(out, county.catapults);
        put16(out, county.siegeTowers);
        out.push_back(county.hasFortress);
        for (int i = 0; i < 4; ++i) out.push_back(0);  // reserved
        out.push_back(county.owner);
    }
    put16(out, state.armySoldiers);
    put16(out, state.armyCatapults);
    put16(out, state.armySiegeTowers);
    put16(out, state.ships);
    put16(out, state.orderSoldiers);
    put16(out, state.orderCatapults);
    put16(out, state.orderSiegeTowers);
    put16(out, state.year);
    put16(out, state.money);
    put16(out, state.raidMarkerX);
    put16(out, state.raidMarkerY);
    out.push_back(state.armyCounty);
    out.push_back(state.month);
    out.push_back(state.fleetPosition);
    out.push_back(state.voyageCount);
    out.push_back(state.orderConquered);
    out.push_back(state.fortressCount);
    out.push_back(state.armyOnShips);
    out.push_back(sound);
    return out;
}

}  // namespace

bool writeSaves(const MkdataArgs& args, std::string& error) {
    // A new game leaves the raid marker unset; an unplayed slot keeps it at 0.
    CampaignState state{};
    newGame(state);
    const std::vector<uint8_t> slot = encodeSlot(state, 1);
    if (slot.size() != slotSize) {
        error = "SEISUD.VRK: a slot came out " + std::to_string(slot.size()) + " bytes long";
        return false;
    }
    std::vector<uint8_t> file;
    for (int k = 0; k < slotCount; ++k) file.insert(file.end(), slot.begin(), slot.end());
    return writeBytes(args.outDir + "/SEISUD.VRK", file, error);
}
