// SPDX-License-Identifier: GPL-3.0-or-later
// "Vaatamine": the reports on the free counties, the Order and one county.
#pragma once

#include "campaign/state.h"

// Returns when "Jätkamine" is chosen; changes only the submenu's working values.
void overviewMenu(CampaignState& state);
