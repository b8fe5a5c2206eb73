// SPDX-License-Identifier: GPL-3.0-or-later
// What tests reach into in the toolkit. Only tests include this, and the
// toolkit's own files.
#pragma once

#include <string>
#include <vector>

// The keys looked up in a catalogue that lacks them since the language was
// chosen, each once: the tests make sure a whole campaign finds every text.
const std::vector<std::string>& missingTranslations();
