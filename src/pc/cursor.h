// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse cursor as the driver draws it: an arrow, hot spot at its tip.
// '#' black outline, 'o' white, ' ' transparent.
#pragma once

constexpr int cursorWidth = 11;
constexpr int cursorHeight = 16;
extern const char* const cursorShape[cursorHeight];
