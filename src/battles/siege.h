// SPDX-License-Identifier: GPL-3.0-or-later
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

// What one round costs: men of each side and percent of the fortress.
struct SiegeEffect {
    int8_t attackers;
    int8_t defenders;
    int8_t fortress;
};

// Rows: the attacks 1..5 (Pealetung .. Süütamine) at index attack - 1.
// Column 0 is the attack's own effect; columns 1..4 are added to it when the
// defence is Tõrv, Kivid, Vesi or Tuli.
extern const SiegeEffect siegeEffects[5][5];

// The sum the round applies, each component as a signed 8-bit sum. Attacks
// outside 1..5 cost nothing; defences outside 1..4 add nothing to the attack's own.
SiegeEffect siegePairEffect(uint8_t attack, uint8_t defence);
