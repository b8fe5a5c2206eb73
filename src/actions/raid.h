// SPDX-License-Identifier: GPL-3.0-or-later
// Plundering foreign land with the raiding party.
#pragma once

#include <cstdint>

#include "campaign/state.h"

// Whether a raid can start from the place: the counties that border foreign
// land and the foreign shores. Any other place (or a damaged saved game's
// place number) leaves the raid without a home.
bool hasRaidStart(uint8_t place);
void raid(CampaignState& state);
// Saves the screen under (x, y)..(x + 19, y + 19) in raidBackground, draws the
// marker there and records its centre in raidMarkerX/Y.
void drawRaidMarker(CampaignState& state, int x, int y);
// Puts raidBackground back around the recorded centre.
void eraseRaidMarker(const CampaignState& state);
// Draws the marker again around its recorded centre.
void redrawRaidMarker(CampaignState& state);
// Outside a raid the marker stands for the army exactly while it is ashore on
// a foreign shore.
bool armyAshoreAbroad(const CampaignState& state);
