// SPDX-License-Identifier: GPL-3.0-or-later
// The open-field battle, fought in half-second rounds in a window over the map.
#pragma once

#include <cstdint>

#include "campaign/state.h"

// Fights state.battleEstonians against all of state.orderSoldiers. Leaves the
// survivors in both and the outcome in battleResult: 0 the Estonians won,
// 1 the Order won. Nothing else of the state changes.
void fieldBattle(CampaignState& state);

// Men lost in a round under fight picture k (1..5): the side moving forward
// loses heavyLoss[k], the side giving ground lightLoss[k].
extern const uint8_t heavyLoss[6];
extern const uint8_t lightLoss[6];

// How the fight stands between two rounds.
struct BattleFront {
    int8_t frontPos;          // the fight picture's place in the arena, 0..125
    int8_t frontDir;          // +1 the Estonians advance, -1 they give ground
    uint8_t battleChoice;     // the highlighted item of the list, 1..3
    uint16_t shownEstonians;  // the counts as last drawn, to erase them
    uint16_t shownOrder;
};

// One round on the battle window as fieldBattle has set it up: picture,
// counts, the half second of input, losses, the front's move, end tests.
void fightRound(CampaignState& state, BattleFront& front);
// Moves the highlight of the list to `choice`; nothing when it is there.
void highlightBattleChoice(BattleFront& front, uint8_t choice);
