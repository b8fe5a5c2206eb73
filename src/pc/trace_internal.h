// SPDX-License-Identifier: GPL-3.0-or-later
// What the PC's own parts put into the trace.
#pragma once

#include <string>

void recordText(int x, int y, int colour, int size, int horiz, const std::string& text);
void recordToneOn(unsigned hertz);
void recordTone(unsigned hertz, unsigned milliseconds);
// A tone cut off when the program stops: for the listeners, never in the trace.
void recordToneCut(unsigned hertz, unsigned milliseconds);
void recordClearDevice();
