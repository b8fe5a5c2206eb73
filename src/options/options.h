// SPDX-License-Identifier: GPL-3.0-or-later
// The options menu, the yes/no question and bringing the screen in line with
// a replaced campaign.
#pragma once

#include <cstdint>

#include "campaign/state.h"

void optionsMenu(CampaignState& state);
bool confirmDialog();
// `old` is the campaign the screen still shows: its army and ship come off.
void redrawCampaign(CampaignState& state, const CampaignState& old);
