#include "options/options.h"

ShownArmy rememberShownArmy(const CampaignState& state) {
    return {state.armyCounty, state.fleetPosition, state.armyOnShips, state.raidMarkerX, state.raidMarkerY};
}

void optionsMenu(CampaignState& /*state*/) {}

bool confirmDialog() {
    return false;
}

void redrawCampaign(CampaignState& /*state*/, const ShownArmy& /*old*/) {}
