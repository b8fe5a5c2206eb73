// SPDX-License-Identifier: GPL-3.0-or-later
// The Order's move at the end of every month: perhaps an attack, then growth.
#pragma once

#include "campaign/state.h"

void orderTurn(CampaignState& state);
// Puts the army aboard; men beyond 30 a ship stay in armyCounty.
void embarkArmy(CampaignState& state);
