// Choosing a county on the map with the arrow keys or the mouse.
#pragma once

#include <cstdint>

#include "campaign/state.h"

// Stores the chosen county 1..14, or 0 after a cancel, in `result` before the
// army marker is drawn again, so `result` may be state.armyCounty itself.
void pickCounty(CampaignState& state, uint8_t& result);
