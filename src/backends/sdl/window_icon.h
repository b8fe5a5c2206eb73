// SPDX-License-Identifier: GPL-3.0-or-later
// The window's icon, written by tools/mkdata from art/ at build time: the
// 64 px desktop icon's pixels, RGBA, row by row.
#pragma once

#include <cstdint>

constexpr int windowIconSize = 64;
extern const uint8_t windowIconPixels[windowIconSize * windowIconSize * 4];
