// SPDX-License-Identifier: GPL-3.0-or-later
// The saved-game file: six campaigns, read and written whole.
#pragma once

#include "campaign/state.h"
#include "options/save_slot.h"

void saveGame(CampaignState& state);
void loadGame(CampaignState& state);
