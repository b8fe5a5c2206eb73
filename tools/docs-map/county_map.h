// SPDX-License-Identifier: GPL-3.0-or-later
// The map of a new campaign with every county's number written into it, for
// the player's guides, which list the counties by number.
#pragma once

#include <string>

// Draws the campaign screen on the headless backend with the data files of
// `dataDir`, in `language` ("et" or "en"), and writes it to `png`. False,
// with the reason in `error`.
bool writeCountyMap(const std::string& dataDir, const std::string& language, const std::string& png,
                    std::string& error);
