// SPDX-License-Identifier: GPL-3.0-or-later
// How long a backend on the host's clock (the SDL window, the page) may sleep
// on its events when the game polls.
// The game busy-waits; what a poll returns changes only with input or, for
// the clock, at each hundredth, so a poll may sleep until the next input or
// the next moment the game's clock can matter, whichever comes first. A
// sleep on the queue ends at once when input arrives.
#pragma once

#include <cstdint>

#include "pc/backend.h"

// The clock's reading changes every hundredth, at whole multiples of this on
// the backend's clock.
constexpr uint64_t clockTickMicros = 10000;
// The time between two presented frames.
constexpr uint64_t frameMicros = 16000;
// The longest sleep with nothing to wake for; only a safety net.
constexpr uint64_t restMicros = 100000;
// A game that has read the clock this recently may be timing something by it.
constexpr uint64_t clockInterestMicros = 50000;

struct IdleWait {
    uint64_t now = 0;
    PollKind kind = PollKind::keyboard;
    // Input the game has not yet seen: events taken in this poll, keys in the
    // buffer, a mouse event held back for the next read.
    bool inputWaiting = false;
    // Input came, and the game has not polled this way since: it is still
    // taking it in (a key read, then the mouse looked at in the same pass,
    // then the answer drawn), and a sleep now would hold back its picture.
    bool reacting = false;
    bool clockRead = false;        // the game has read the clock since the start
    uint64_t clockReadAt = 0;      // when it last did
    uint64_t clockSeenTick = 0;    // the hundredth it then saw (time / clockTickMicros)
    uint64_t clockQuietUntil = 0;  // the game's own word: no clock moment matters before this; 0 none
    // Clock reads in a row, with no other poll between, that found this same
    // hundredth. The game may take the first as the start of a wait, and
    // holding it back would lengthen the wait; from the third on it spins.
    unsigned clockReadsInARow = 0;
    bool buttonHeld = false;   // a held button is timed by the game's own clock
    uint64_t frameDue = 0;     // a changed frame waits to be presented until then; 0 none
    uint64_t settleUntil = 0;  // the window waits for its borders until then; 0 none
};

// The moment the poll should return by (now when it should not sleep).
uint64_t idleWakeAt(const IdleWait& wait);

// What such a backend keeps between polls to answer that: what the game last
// saw of the clock, its word on when it next needs it, and which kinds of
// poll it has made since the last input.
class PollPacing {
public:
    // A poll begins. The game's word on the clock holds until it reads the
    // clock again.
    void pollBegins(PollKind kind);
    // When this poll should return by: `inputWaiting` is input the game has
    // not seen yet (taken in this poll, in the key buffer, held back).
    uint64_t wakeAt(PollKind kind, uint64_t now, bool inputWaiting, bool buttonHeld, uint64_t frameDue,
                    uint64_t settleUntil = 0);
    // The poll ends at `now`; `inputNow` when input came during it.
    void pollEnds(PollKind kind, uint64_t now, bool inputNow, bool inputWaiting);
    // The game's word on the clock covered a wait without input, and it now
    // has something to take in.
    void inputCame();
    void clockQuietFor(unsigned hundredths);

private:
    bool clockRead_ = false;
    uint64_t clockReadAt_ = 0;
    uint64_t clockSeenTick_ = 0;
    uint64_t clockQuietUntil_ = 0;
    unsigned clockReadsInARow_ = 0;
    // The kinds of poll (bits by PollKind) the game has made since the last
    // input; the first of each kind after input does not sleep.
    unsigned pollsSinceInput_ = ~0u;
};
