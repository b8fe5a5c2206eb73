// SPDX-License-Identifier: GPL-3.0-or-later
// Choosing a county on the map with the arrow keys or the mouse.
#pragma once

#include <cstdint>

#include "campaign/state.h"

// The entry of an arrow table that an arrow key names; 0 for any other key.
uint8_t arrowTarget(const Arrows& arrows, uint8_t key);

// Stores the chosen county 1..14, or 0 after a cancel, in `result` before the
// army marker is drawn again, so `result` may be state.armyCounty itself.
void pickCounty(CampaignState& state, uint8_t& result);
