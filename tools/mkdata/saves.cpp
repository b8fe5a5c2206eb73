// SPDX-License-Identifier: GPL-3.0-or-later
// SEISUD.VRK as installed: six slots, each a new campaign of January 1205
// with the sound on, so that any slot loads into a playable game. The slots
// are written by the game's own slot code.
#include "campaign/state.h"
#include "mkdata.h"
#include "options/save_slot.h"

bool writeSaves(const MkdataArgs& args, std::string& error) {
    // A new game leaves the raid marker unset; an unplayed slot keeps it at 0.
    CampaignState state{};
    newGame(state);
    const SaveSlot slot = encodeSlot(state, 1, SlotReserved{});
    std::vector<uint8_t> file;
    for (int k = 0; k < saveSlotCount; ++k) file.insert(file.end(), slot.begin(), slot.end());
    return writeBytes(args.outDir + "/SEISUD.VRK", file, error);
}
