// SPDX-License-Identifier: GPL-3.0-or-later
// The PC's screen: 640x480 pixels, each one of 16 palette indices.
#pragma once

constexpr int screenWidth = 640;
constexpr int screenHeight = 480;
