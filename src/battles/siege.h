// The siege of a fortress, fought in rounds of orders in a window over the map.
#pragma once

#include <cstdint>

#include "campaign/state.h"

constexpr uint8_t estoniansAttack = 0;
constexpr uint8_t orderAttacks = 1;

// Leaves the survivors in battleEstonians and orderSoldiers, the attacking
// side's remaining engines in its fields, and the outcome in battleResult
// (0 the Estonians won, 1 the Order won).
void siege(CampaignState& state, uint8_t attackerSide);
