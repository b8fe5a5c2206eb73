#include "actions/raid.h"

void raid(CampaignState& /*state*/) {}

void drawRaidMarker(CampaignState& state, int x, int y) {
    state.raidMarkerX = static_cast<uint16_t>(x + 10);
    state.raidMarkerY = static_cast<uint16_t>(y + 10);
}

void eraseRaidMarker(const CampaignState& /*state*/) {}
