// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/idle_wait.h"

#include <algorithm>

uint64_t idleWakeAt(const IdleWait& wait) {
    const uint64_t now = wait.now;
    if (wait.inputWaiting || wait.reacting) return now;
    const uint64_t tick = now / clockTickMicros;
    const uint64_t nextTick = (tick + 1) * clockTickMicros;
    // The game's own word on its clock may outlast the safety net.
    const bool hinted = wait.clockQuietUntil > now;
    uint64_t wake = hinted ? wait.clockQuietUntil : now + restMicros;
    auto before = [&wake, now](uint64_t moment) {
        if (moment != 0) wake = std::min(wake, std::max(moment, now));
    };
    // A word that has run out still tells of a loop on the clock, however
    // long ago the clock was read.
    const bool onClock = wait.kind == PollKind::clock || wait.clockQuietUntil != 0 ||
                         (wait.clockRead && now - wait.clockReadAt < clockInterestMicros);
    if (!hinted && onClock) {
        // A loop on the clock: a hundredth it has not seen yet is news now,
        // the next one comes at its boundary.
        if (!wait.clockRead || tick != wait.clockSeenTick) return now;
        if (wait.kind == PollKind::clock && wait.clockReadsInARow < 2) return now;
        before(nextTick);
    }
    if (wait.buttonHeld) before(nextTick);
    before(wait.frameDue);
    before(wait.settleUntil);
    return wake;
}
