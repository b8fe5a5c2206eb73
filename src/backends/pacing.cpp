// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/pacing.h"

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

void PollPacing::pollBegins(PollKind kind) {
    if (kind == PollKind::clock) clockQuietUntil_ = 0;
}

uint64_t PollPacing::wakeAt(PollKind kind, uint64_t now, bool inputWaiting, bool buttonHeld,
                            uint64_t frameDue, uint64_t settleUntil) {
    const unsigned kindBit = 1u << static_cast<unsigned>(kind);
    IdleWait wait;
    wait.now = now;
    wait.kind = kind;
    wait.inputWaiting = inputWaiting;
    wait.clockRead = clockRead_;
    wait.clockReadAt = clockReadAt_;
    wait.clockSeenTick = clockSeenTick_;
    wait.clockQuietUntil = clockQuietUntil_;
    wait.clockReadsInARow = clockReadsInARow_;
    wait.reacting = (pollsSinceInput_ & kindBit) == 0;
    wait.buttonHeld = buttonHeld;
    wait.frameDue = frameDue;
    wait.settleUntil = settleUntil;
    const uint64_t wake = idleWakeAt(wait);
    // A key still in the buffer is input the game has yet to take, as an
    // extended key's second byte, read a pass after the first.
    if (inputWaiting) pollsSinceInput_ = 0;
    return wake;
}

void PollPacing::pollEnds(PollKind kind, uint64_t now, bool inputNow, bool inputWaiting) {
    if (!inputNow && !inputWaiting) pollsSinceInput_ |= 1u << static_cast<unsigned>(kind);
    if (kind != PollKind::clock) {
        clockReadsInARow_ = 0;
        return;
    }
    clockReadAt_ = now;
    const uint64_t tick = now / clockTickMicros;
    clockReadsInARow_ = clockRead_ && tick == clockSeenTick_ ? clockReadsInARow_ + 1 : 1;
    clockRead_ = true;
    clockSeenTick_ = tick;
}

void PollPacing::inputCame() {
    clockQuietUntil_ = 0;
    pollsSinceInput_ = 0;
}

void PollPacing::clockQuietFor(unsigned hundredths) {
    if (clockRead_) clockQuietUntil_ = (clockSeenTick_ + hundredths) * clockTickMicros;
}
