#include "actions/fleet.h"

void fleetMenu(CampaignState& /*state*/) {}

void showAboardStatus(const CampaignState& /*state*/) {}
