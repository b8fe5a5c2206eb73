// SPDX-License-Identifier: GPL-3.0-or-later
// SEISUD.VRK as installed: six slots, each a new campaign of January 1205
// with the sound on, so that any slot loads into a playable game. The slots
// are written by the game's own slot code.
#include "mkdata.h"
#include "options/save_slot.h"

bool writeSaves(const MkdataArgs& args, std::string& error) {
    return writeBytes(args.outDir + "/SEISUD.VRK", newSavedGames(), error);
}
