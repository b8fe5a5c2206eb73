// The open-field battle, fought in half-second rounds in a window over the map.
#pragma once

#include <cstdint>

#include "campaign/state.h"

// Fights state.battleEstonians against all of state.orderSoldiers. Leaves the
// survivors in both and the outcome in battleResult: 0 the Estonians won,
// 1 the Order won. Nothing else of the state changes.
void fieldBattle(CampaignState& state);
