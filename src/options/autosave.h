// SPDX-License-Identifier: GPL-3.0-or-later
// The campaign kept beside the saved-game file at every month's end and when
// the window closes, so that a crash or a closed window loses at most the
// month being played. It is one slot of the saved-game layout.
#pragma once

#include <string>

#include "campaign/state.h"
#include "options/save_slot.h"

constexpr const char* autosaveFileName = "autosave.vrk";

// Where in its month an autosaved campaign stands: at the start, before the
// income is paid, or somewhere in the player's phase, the income paid.
enum AutosavePoint : uint8_t { monthStart = 0, incomePaid = 1 };

// The slot also carries what a slot of the saved-game file leaves out and a
// continued month needs: the next income, the march count and the point.
SaveSlot encodeAutosave(const CampaignState& state, uint8_t sound, AutosavePoint point);
// Why decodeAutosave refuses a slot ("the march count 6 is past 5"), or empty.
std::string autosaveProblem(const SaveSlot& slot);
// Like decodeSlot, and false also for the extra fields out of their range.
bool decodeAutosave(const SaveSlot& slot, CampaignState& state, uint8_t& sound, AutosavePoint& point);

// Writes the file; on a failure one line on standard error, and play goes on.
bool writeAutosave(const CampaignState& state, AutosavePoint point);
// Replaces the campaign by the autosaved one and answers true; with none, or
// a damaged one, says so on standard error and leaves the campaign alone.
bool readAutosave(CampaignState& state, AutosavePoint& point);
