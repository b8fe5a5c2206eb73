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
// A busy wait on the clock says that nothing it waits for comes before this
// many hundredths after the time it last read, unless a key or the mouse
// ends it; the real machine then sleeps instead of polling. A hint only: the
// clock reads the same with it or without.
void clockQuietFor(unsigned hundredths);
void delay(unsigned milliseconds);
// Milliseconds since the platform started (virtual on the headless backend).
// A reading of the game's: a recording keeps each, a replay gives each back,
// so the program's own time stamps must not come from here (machineMicros).
uint64_t elapsedMilliseconds();

// The time of day at the backend's time zero: now's, or a fixed morning so
// that runs repeat. A replay sets the one it was recorded at.
void startClock(bool fixedMorning);
uint64_t clockDayStart();
void setClockDayStart(uint64_t hundredths);
