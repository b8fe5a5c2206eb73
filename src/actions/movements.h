// SPDX-License-Identifier: GPL-3.0-or-later
// The movements menu: march, liberation, raid and the fleet.
#pragma once

#include "campaign/state.h"
#include "ui/menu.h"

void movementsMenu(CampaignState& state);
void marchTo(CampaignState& state);
void liberate(CampaignState& state);
// "Rännak", "Vabastamine", "Rüüsteretk", "Laevastik", "Jätkamine".
MenuDef movementItems();
constexpr uint8_t movementItemCount = 5;
