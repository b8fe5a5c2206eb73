// SPDX-License-Identifier: GPL-3.0-or-later
// Time of day and waiting.
#pragma once

#include <cstdint>

struct TimeOfDay {
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
    uint8_t hundredths;
};

TimeOfDay getTime();
void delay(unsigned milliseconds);
// Milliseconds since the platform started (virtual on the headless backend).
uint64_t elapsedMilliseconds();
