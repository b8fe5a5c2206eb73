// SPDX-License-Identifier: GPL-3.0-or-later
// The campaign loop: the player's phase with the main menu, then the month's end.
#pragma once

#include <cstdint>
#include <string>

#include "campaign/state.h"

// Owns the one campaign from the first month until the player leaves; with
// continueAutosave, the campaign of the autosave, if there is a sound one.
void runCampaign(bool continueAutosave = false);
// The body of runCampaign on a state the caller keeps: a new game (or the
// autosaved one), then month after month until quitRequested. Every month's
// end writes the autosave, and so does a closed window.
void playCampaign(CampaignState& state, bool continueAutosave = false);
// A run that ends from outside the game with `exitCode` (the window closed, a
// script ran out) keeps in the autosave what was played since it was written.
void autosaveWhenLeaving(int exitCode);

// A new game on the main screen: the counties, the army and the ship drawn.
void startCampaignScreen(CampaignState& state);
// The same drawing for whatever campaign the state holds.
void drawCampaignScreen(const CampaignState& state);
// The player's phase, then the month's end unless the player left.
void playMonth(CampaignState& state);

// Pieces of a month, each drawing what it changes.
// The month's name as the game shows it, in the player's language; "?" outside 1..12.
std::string monthText(uint8_t month);
void showDate(const CampaignState& state, uint8_t colour);
void payIncome(CampaignState& state);
// The month's end in its fixed order, with the generator's draws.
void endMonth(CampaignState& state);
// The steps of the month's end, each with its draw given, so that a chosen
// outcome can be played through.
void harvest(CampaignState& state, uint16_t r);  // r = Random(500), August only
void plague(CampaignState& state);
void recruit(CampaignState& state);
void storm(CampaignState& state, uint16_t k);  // k = Random(3) + 1 ships lost
void advanceCalendar(CampaignState& state);
