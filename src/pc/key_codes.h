// SPDX-License-Identifier: GPL-3.0-or-later
// The codes the PC's keyboard puts into its buffer for the keys the game acts
// on, and the few others a script may name.
#pragma once

#include <cstdint>

constexpr uint8_t keyBackspace = 8;
constexpr uint8_t keyTab = 9;
constexpr uint8_t keyEnter = 13;
constexpr uint8_t keyEsc = 27;
constexpr uint8_t keySpace = 32;

// Extended keys arrive as 0 and then one of these scan codes.
namespace scanCode {
constexpr uint8_t up = 72;
constexpr uint8_t down = 80;
constexpr uint8_t left = 75;
constexpr uint8_t right = 77;
constexpr uint8_t f12 = 88;
}  // namespace scanCode
