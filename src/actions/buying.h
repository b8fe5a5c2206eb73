// SPDX-License-Identifier: GPL-3.0-or-later
// The purchase window: men, engines, ships and fortresses for money.
#pragma once

#include <cstdint>

#include "campaign/state.h"

// What the open window shows and changes, by goods row 1..5 (soldiers,
// catapults, siege towers, ships, fortresses); entry 0 unused. The campaign
// gets these back only when the window closes; money changes at once.
struct PurchaseCounts {
    uint16_t row[6];
};

// Always ends the month when the window closes.
void buyMenu(CampaignState& state);

// Lets the player place one fortress on the map, with the purchase window
// hidden meanwhile; pays for it and counts it in `counts`, or changes nothing.
void buildFortress(CampaignState& state, PurchaseCounts& counts);
