// SPDX-License-Identifier: GPL-3.0-or-later
// When the SDL backend's polls may sleep: never past a moment at which what
// the game polls could change, nor while it is still taking in input.
#include "backends/pacing.h"

#include <gtest/gtest.h>

namespace {

// A moment 3.4 ms into the hundredth 1234 of the backend's clock.
constexpr uint64_t at = 12'343'400;
// `at` divided by 10,000 gives 1234, so the next hundredth begins at 1235 times 10,000, which is
// 6.6 ms later.
constexpr uint64_t nextHundredth = 12'350'000;

// Everything else keeps its default, so each case below sets only what makes it differ.
IdleWait quiet(PollKind kind) {
    IdleWait wait;
    wait.now = at;
    wait.kind = kind;
    return wait;
}

// The game has read the clock `ago` microseconds back, in the hundredth `seen`.
IdleWait afterClockRead(PollKind kind, uint64_t ago, uint64_t seen) {
    // `ago` and `seen` must be made to agree by hand: 5000 back from `at` is 12,338,400, which
    // lies in hundredth 1233.
    IdleWait wait = quiet(kind);
    wait.clockRead = true;
    wait.clockReadAt = at - ago;
    wait.clockSeenTick = seen;
    return wait;
}

// `wake` is a moment on the backend's clock and not a duration; `at` itself means no sleep.
struct Case {
    const char* what;
    IdleWait wait;
    uint64_t wake;
};

TEST(IdleWait, APollSleepsOnlyUntilSomethingItReturnsCanChange) {
    IdleWait keysWaiting = quiet(PollKind::keyboard);
    keysWaiting.inputWaiting = true;
    IdleWait reacting = quiet(PollKind::mouse);
    reacting.reacting = true;
    IdleWait frame = quiet(PollKind::keyboard);
    frame.frameDue = at + 5000;
    // A deadline already past must give the present moment, not an earlier one.
    IdleWait lateFrame = quiet(PollKind::keyboard);
    lateFrame.frameDue = at - 2000;
    IdleWait settling = quiet(PollKind::mouse);
    settling.settleUntil = at + 30000;
    IdleWait held = quiet(PollKind::mouse);
    held.buttonHeld = true;
    IdleWait once = afterClockRead(PollKind::clock, 300, 1234);
    once.clockReadsInARow = 1;
    // The count covers reads already made, so 2 makes this poll the third.
    IdleWait spinning = afterClockRead(PollKind::clock, 300, 1234);
    spinning.clockReadsInARow = 2;
    // The promised quiet lets the poll sleep across many hundredths, where a loop on the clock
    // would wake at the next one.
    IdleWait round = afterClockRead(PollKind::mouse, 1000, 1234);
    round.clockQuietUntil = at + 400000;
    // The earliest reason to wake wins: the frame at 16 ms comes before the round's end at 400 ms.
    IdleWait roundFrame = round;
    roundFrame.frameDue = at + 16000;
    // The round ended 100 microseconds ago, still within hundredth 1234, which the game has
    // already seen, so nothing changes before the next one.
    IdleWait roundOver = afterClockRead(PollKind::keyboard, 2000, 1234);
    roundOver.clockQuietUntil = at - 100;
    // Here the round ended exactly as hundredth 1234 began, while the game last saw 1185. The
    // clock has news for it, so there is no sleep.
    IdleWait longRoundOver = afterClockRead(PollKind::keyboard, 490000, 1185);
    longRoundOver.clockQuietUntil = at - 3400;

    const Case cases[] = {
        {"keys in the buffer", keysWaiting, at},
        {"the game still reacting to input", reacting, at},
        {"a menu: nothing but input", quiet(PollKind::keyboard), at + restMicros},
        {"a changed frame waiting for its turn", frame, at + 5000},
        {"a changed frame already late", lateFrame, at},
        {"a window waiting for its borders", settling, at + 30000},
        {"a held button, timed by the game", held, nextHundredth},
        {"the first read of the clock", quiet(PollKind::clock), at},
        {"the clock read again in the same hundredth, maybe as a start", once, at},
        {"the clock read a third time in the same hundredth", spinning, nextHundredth},
        {"a new hundredth the game has not seen", afterClockRead(PollKind::clock, 5000, 1233), at},
        {"the keyboard of a loop on the clock", afterClockRead(PollKind::keyboard, 2000, 1234),
         nextHundredth},
        {"the mouse just after a new hundredth", afterClockRead(PollKind::mouse, 9000, 1233), at},
        {"the keyboard long after the clock was read", afterClockRead(PollKind::keyboard, 1'000'000, 1134),
         at + restMicros},
        {"a battle round the game says ends later", round, at + 400000},
        {"a frame due inside the round", roundFrame, at + 16000},
        {"a round whose end has come", roundOver, nextHundredth},
        {"the end of a round the game slept through", longRoundOver, at},
    };
    for (const Case& c : cases) EXPECT_EQ(idleWakeAt(c.wait), c.wake) << c.what;
}

}  // namespace
