// SPDX-License-Identifier: GPL-3.0-or-later
// gettext catalogues: the .po files of po/ read as they are written there,
// and compiled into the game's own EN.CAT layout (src/ui/translation.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PoEntry {
    std::string context;  // msgctxt, empty for none
    std::string id;       // msgid, the Estonian text, UTF-8
    std::string text;     // msgstr, UTF-8
    bool fuzzy = false;
};

// Reads msgctxt, msgid and msgstr with their continuation lines and C escapes;
// comments are skipped but for the fuzzy flag. Plural forms are not used by
// the game and are refused. False with the line and the fault.
bool parsePo(const std::string& text, std::vector<PoEntry>& entries, std::string& error);

// The translated entries (not the header, not fuzzy ones, not empty ones) in
// code page 437, keys sorted. A text the code page cannot hold, and a key
// given twice, are refused.
bool compileCatalogue(const std::vector<PoEntry>& entries, std::vector<uint8_t>& bytes, std::string& error);
