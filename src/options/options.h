// The options menu, the yes/no question and bringing the screen in line with
// a replaced campaign.
#pragma once

#include <cstdint>

#include "campaign/state.h"

// What the screen shows of the army and the fleet before the state is replaced.
struct ShownArmy {
    uint8_t armyCounty;
    uint8_t fleetPosition;
    uint8_t armyOnShips;
    uint16_t raidMarkerX;
    uint16_t raidMarkerY;
};

ShownArmy rememberShownArmy(const CampaignState& state);
void optionsMenu(CampaignState& state);
bool confirmDialog();
void redrawCampaign(CampaignState& state, const ShownArmy& old);
