// SPDX-License-Identifier: GPL-3.0-or-later
// What the toolkit and the turn loop tell the platform about the screen, so
// that the run log (--log) and the headless script can follow the game. The
// game only says what happened; the layer decides what to do with it.
#pragma once

#include <cstdint>
#include <string>

// The status line at (x, y) in `colour` now reads `text` (code page 437);
// an empty text clears it.
void traceStatus(int x, int y, int colour, const std::string& text);
// A timed message stands on the status line; the game reads no input until
// it is wiped.
void traceMessage(const std::string& text);
void traceWindowOpen(int x1, int y1, int x2, int y2);
void traceWindowClose(int x1, int y1);
// The whole screen is wiped to black, line by line.
void traceScreenWipe();
// The month of `year` is over and its end begins.
void traceMonthEnd(unsigned year, unsigned month);
