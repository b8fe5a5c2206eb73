// SPDX-License-Identifier: GPL-3.0-or-later
// Moving men and engines between the army and the county it stands in.
#pragma once

#include "campaign/state.h"

void transferTroops(CampaignState& state);
