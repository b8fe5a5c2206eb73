// SPDX-License-Identifier: GPL-3.0-or-later
// The keys a script names, one table for reading scripts and for writing
// them out of a replay.
#pragma once

#include <cstdint>
#include <string_view>

struct ScriptKey {
    const char* name;
    bool extended;  // the code is a scan code, after a 0
    uint8_t code;
    // The host keeps it (F12's picture): the game never sees it, and no
    // recorded input is written as it.
    bool hostOnly;
};

// The key of that name, or null.
const ScriptKey* scriptKeyNamed(std::string_view name);
// The key the game gets as this code, or null where no name gives it.
const ScriptKey* scriptKeyFor(bool extended, uint8_t code);
