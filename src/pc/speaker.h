// SPDX-License-Identifier: GPL-3.0-or-later
// The PC speaker: a square wave on or off.
#pragma once

void sound(unsigned hertz);
void noSound();
