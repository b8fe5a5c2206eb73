// SPDX-License-Identifier: GPL-3.0-or-later
// What tests reach into in the backends. Only tests include this.
#pragma once

#include <cstdint>

// The moment, in virtual microseconds, at which the game last said its wait
// on the clock could next end (clockQuietFor); 0 before it has said so, or
// when no headless backend runs.
uint64_t headlessClockHint();
