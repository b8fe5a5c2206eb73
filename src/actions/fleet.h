// SPDX-License-Identifier: GPL-3.0-or-later
// The fleet: embarking, landing and sailing between the sea positions.
#pragma once

#include "campaign/state.h"

void fleetMenu(CampaignState& state);
void showAboardStatus(const CampaignState& state);
