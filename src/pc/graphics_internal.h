// SPDX-License-Identifier: GPL-3.0-or-later
// What the font draws with. Nothing outside src/pc includes this.
#pragma once

// Pixels x1..x2 of row y in the current colour, clipped to the screen.
void plotRow(int y, int x1, int x2);
