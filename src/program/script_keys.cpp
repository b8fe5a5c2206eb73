// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/script_keys.h"

#include "pc/key_codes.h"

namespace {

// One table searched both ways: by exact, case-sensitive name, or by code together with the
// extended flag, the first match winning.
constexpr ScriptKey keys[] = {
    {"Enter", false, keyEnter, false},       {"Esc", false, keyEsc, false},
    {"Space", false, keySpace, false},       {"Backspace", false, keyBackspace, false},
    {"Tab", false, keyTab, false},           {"Up", true, scanCode::up, false},
    {"Down", true, scanCode::down, false},   {"Left", true, scanCode::left, false},
    {"Right", true, scanCode::right, false}, {"F12", true, scanCode::f12, true},
};

}  // namespace

const ScriptKey* scriptKeyNamed(std::string_view name) {
    for (const ScriptKey& key : keys) {
        if (name == key.name) return &key;
    }
    return nullptr;
}

const ScriptKey* scriptKeyFor(bool extended, uint8_t code) {
    for (const ScriptKey& key : keys) {
        // F12 is host-only, so its code gives null here although scriptKeyNamed finds it. The flag
        // must match as well, since a scan code may equal a plain key's code.
        if (!key.hostOnly && key.extended == extended && key.code == code) return &key;
    }
    return nullptr;
}
