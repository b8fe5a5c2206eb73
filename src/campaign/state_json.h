// SPDX-License-Identifier: GPL-3.0-or-later
// The campaign as one JSON object, for the headless `state` command.
#pragma once

#include <string>

#include "campaign/state.h"

// Every field under its own name, plus soundOn; counties as an array of 14.
std::string campaignStateJson(const CampaignState& state);
