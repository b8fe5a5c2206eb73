// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a saved-game file: every slot gets a label and is decoded; a
// slot that is accepted must leave a campaign that play could have made, and
// must write back to the very bytes it came from, but for what a load puts right.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "campaign/state.h"
#include "options/save_slot.h"

namespace {

bool campaignInRange(const CampaignState& state, uint8_t sound) {
    int fallen = 0;
    for (int c = 1; c <= countyCount; ++c) {
        if (state.counties[c].owner > 1 || state.counties[c].hasFortress > 1) return false;
        if (state.counties[c].hasFortress && !fortressSite[c]) return false;
        fallen += state.counties[c].owner;
    }
    if (state.armyCounty < 1 || state.armyCounty > placeCount) return false;
    if (state.fleetPosition < 1 || state.fleetPosition > placeCount) return false;
    const Point& sea = seaPositions[state.fleetPosition];
    if (sea.x == 0 && sea.y == 0) return false;
    if (state.armyOnShips > 1 || (state.armyOnShips && state.armyCounty != state.fleetPosition)) return false;
    if (state.month < 1 || state.month > 12 || state.voyageCount > 3 || sound > 1) return false;
    if (state.year < 1205 || state.year > 9999) return false;
    return state.orderConquered == fallen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> file(data, data + size);
    for (int k = 1; k <= saveSlotCount; ++k) {
        const SaveSlot slot = slotOf(file, k);
        if (slotLabel(slot).size() > 16) __builtin_trap();

        CampaignState state{};
        state.income = 77;
        state.marchCount = 3;
        uint8_t sound = 9;
        const bool refused = !slotProblem(slot).empty();
        if (refused != !decodeSlot(slot, state, sound)) __builtin_trap();
        if (refused) {
            if (sound != 9 || state.income != 77 || state.armyCounty != 0) __builtin_trap();
            continue;
        }
        if (!campaignInRange(state, sound) || state.income != 77 || state.marchCount != 3) __builtin_trap();

        SaveSlot back = encodeSlot(state, sound, reservedBytes(slot));
        // The two bytes a load may put right.
        back[190] = slot[190];
        back[194] = slot[194];
        if (back != slot) __builtin_trap();
    }
    return 0;
}
