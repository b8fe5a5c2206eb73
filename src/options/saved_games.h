// The saved-game file: six campaigns of 198 bytes each.
#pragma once

#include "campaign/state.h"

void saveGame(CampaignState& state);
void loadGame(CampaignState& state);
