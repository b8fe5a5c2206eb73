// SPDX-License-Identifier: GPL-3.0-or-later
// Recording into the trace, for the layer's own use.
#pragma once

#include <string>

void recordText(int x, int y, int colour, int size, int horiz, const std::string& text);
void recordTone(unsigned hertz, unsigned milliseconds);
