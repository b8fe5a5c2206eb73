// The purchase window: men, engines, ships and fortresses for money.
#pragma once

#include "campaign/state.h"

// Always ends the month when the window closes.
void buyMenu(CampaignState& state);
