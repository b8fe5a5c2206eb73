// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/testing.h"
#include "pc/keyboard.h"
#include "pc/mouse.h"
#include "pc/trace.h"
#include "toolkit_fixture.h"

namespace {

// Feeds scripted mouse and key events to trackPointer, mouseRead and waitSeconds on the headless
// backend, and checks the answers, the virtual time used, the tones and the keys left over. A test
// queues its script first and then calls the waiting function, which uses up the events as virtual
// time passes. Tests that need several runs call restart, so that each run begins with its own
// script. The track helper packs the output parameters of trackPointer into one value for the
// expectations.
struct PointerResult {
    uint8_t key;
    bool clicked;
    uint16_t x, y;
};

PointerResult track(uint8_t pressIsClick) {
    // Each output starts with a value that gives it away if the call never writes it: a key case
    // would still see clicked true, and a click case key 99.
    PointerResult r{99, true, 1, 2};
    trackPointer(r.key, r.clicked, r.x, r.y, pressIsClick);
    return r;
}

}  // namespace

using PointerTest = ToolkitTest;

TEST_F(PointerTest, ClickEndsTheWaitAtTheReleaseUnlessThePressIsEnough) {
    // Pressed at (300, 200) and let go at (310, 220), so the position returned tells which of the
    // two events ended the wait.
    const char* script =
        "move 300 200\npress left\nwait 100\nmove 310 220\nwait 20\nrelease left\nwait 100\n";
    queueInput(script);
    PointerResult r = track(0);
    EXPECT_TRUE(r.clicked);
    EXPECT_EQ(r.key, 0);
    EXPECT_EQ(r.x, 310);
    EXPECT_EQ(r.y, 220);
    EXPECT_EQ(tonesOf(100, 1), 1);

    restart(script);
    r = track(1);
    EXPECT_TRUE(r.clicked);
    EXPECT_EQ(r.x, 300);
    EXPECT_EQ(r.y, 200);
}

TEST_F(PointerTest, ReleaseAnywhereCountsAndAHeldButtonDoesNot) {
    queueInput("move 630 470\npress left\nwait 300\nrelease left\n");
    const uint64_t start = virtualMs();
    const PointerResult r = track(0);
    // The button is held for 300 ms; a shorter wait would mean that the press alone had ended it.
    EXPECT_GE(virtualMs() - start, 300u);
    EXPECT_TRUE(r.clicked);
    EXPECT_EQ(r.x, 630);
    EXPECT_EQ(r.y, 470);
}

TEST_F(PointerTest, RightButtonAndTheAcceptedKeys) {
    // Up and a typed H share the code 72, and the right button answers as Esc, 27. In the last
    // case x, Space and F12 must pass without ending the wait or staying in the key, which leaves
    // 13 from Enter.
    const struct {
        const char* script;
        uint8_t key;
    } cases[] = {
        {"press right\n", 27}, {"key Esc\n", 27},  {"key Enter\n", 13},
        {"key Up\n", 72},      {"key Down\n", 80}, {"key Left\n", 75},
        {"key Right\n", 77},   {"text H\n", 72},   {"text x\nkey Space\nkey F12\nkey Enter\n", 13},
    };
    for (const auto& c : cases) {
        restart(c.script);
        const PointerResult r = track(0);
        EXPECT_EQ(r.key, c.key) << c.script;
        EXPECT_FALSE(r.clicked) << c.script;
        EXPECT_EQ(tonesOf(100, 1), 1) << c.script;
    }
}

TEST_F(PointerTest, ALetterWaitsForTheClickAndStaysInTheKey) {
    queueInput("text a\nclick 100 120\n");
    const PointerResult r = track(0);
    EXPECT_TRUE(r.clicked);
    // A letter that is not accepted does not end the wait, but the click that does leaves it in
    // the key.
    EXPECT_EQ(r.key, 'a');
    EXPECT_EQ(r.x, 100);
    EXPECT_EQ(r.y, 120);
}

TEST_F(PointerTest, KeysWithoutAMouseLeaveThePositionAlone) {
    mousePresent = false;
    queueInput("move 100 100\npress left\nrelease left\nkey Enter\n");
    // Even with the press counted as a click, the scripted button must go unnoticed, so Enter is
    // what ends this wait.
    const PointerResult r = track(1);
    EXPECT_EQ(r.key, 13);
    EXPECT_FALSE(r.clicked);
    // track starts x and y at 1 and 2, so the zeros are written by the call; the move to (100,
    // 100) does not come through.
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_FALSE(mouseCursorVisible());
}

TEST_F(PointerTest, MouseReadGivesBothButtonsAndNothingWithoutADriver) {
    queueInput("move 123 456\npress left\npress right\nwait 100\n");
    uint16_t x = 0, y = 0;
    bool left = false, right = false;
    // The two presses are separate events, so one read may see just the first. The limit of 50
    // turns a button that never arrives into a failed expectation instead of an endless loop.
    for (int poll = 0; poll < 50 && !(left && right); ++poll) mouseRead(x, y, left, right);
    EXPECT_TRUE(left);
    EXPECT_TRUE(right);
    EXPECT_EQ(x, 123);
    EXPECT_EQ(y, 456);

    mousePresent = false;
    // The variables still hold 123, 456 and two pressed buttons, so this read has to overwrite all
    // four.
    mouseRead(x, y, left, right);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_FALSE(left);
    EXPECT_FALSE(right);
}

TEST_F(PointerTest, CursorShowsOnlyWhileWaiting) {
    EXPECT_FALSE(mouseCursorVisible());
    queueInput("key Enter\n");
    track(0);
    EXPECT_FALSE(mouseCursorVisible());
    mouseShow();
    EXPECT_TRUE(mouseCursorVisible());
    mouseHide();
    EXPECT_FALSE(mouseCursorVisible());
}

TEST_F(PointerTest, ZeroSecondsIsOnePoll) {
    queueInput("");
    const uint64_t start = virtualMs();
    waitSeconds(0);
    EXPECT_LE(virtualMs() - start, 5u);
    EXPECT_TRUE(toneLog().empty());
}

TEST_F(PointerTest, WaitRunsOutAfterItsSecondsLessAtMostOne) {
    for (int seconds : {1, 3, 15}) {
        // The script outlasts the longest wait, 15 s, so running out of input cannot be what ends
        // it.
        restart("wait 40000\n");
        const uint64_t start = virtualMs();
        waitSeconds(static_cast<uint16_t>(seconds));
        const uint64_t took = virtualMs() - start;
        // For 3 seconds the accepted range is 2000 to 3010 ms; for 1 second the lower bound is 0.
        EXPECT_GE(took, 1000u * (seconds - 1)) << seconds;
        EXPECT_LE(took, 1000u * seconds + 10) << seconds;
        EXPECT_FALSE(mouseCursorVisible());
        EXPECT_TRUE(toneLog().empty());
    }
}

// The real machine sleeps until the moment the wait names: never past the
// end of the wait, and no more than a hundredth short of it.
TEST_F(PointerTest, TheWaitNamesTheSecondItEndsOn) {
    for (int seconds : {1, 3}) {
        restart("wait 40000\n");
        waitSeconds(static_cast<uint16_t>(seconds));
        const uint64_t end = virtualMs();
        // Divided by 1000 to compare with the milliseconds of virtualMs.
        const uint64_t named = headlessClockHint() / 1000;
        EXPECT_LE(named, end) << seconds;
        // Adding to the hint, not subtracting from the end, keeps the unsigned arithmetic from
        // wrapping below zero.
        EXPECT_GE(named + 10, end) << seconds;
    }
}

TEST_F(PointerTest, SpaceOrAButtonCutsTheWaitShort) {
    const struct {
        const char* script;
        // Upper bound in ms; the lower one is 100 less. In the second case Space comes at 2000 +
        // 1000 = 3000, so 3000 to 3100 passes, while an end at the letters, near 2000, fails.
        uint64_t endsBy;
    } cases[] = {
        {"wait 2000\nkey Space\nwait 40000\n", 2100},
        {"wait 2000\ntext abc\nwait 1000\nkey Space\nwait 40000\n", 3100},
        {"wait 1500\npress left\nwait 40000\n", 1600},
        {"wait 1500\npress right\nwait 40000\n", 1600},
    };
    for (const auto& c : cases) {
        restart(c.script);
        const uint64_t start = virtualMs();
        waitSeconds(30);
        const uint64_t took = virtualMs() - start;
        EXPECT_GE(took, c.endsBy - 100) << c.script;
        EXPECT_LE(took, c.endsBy) << c.script;
    }
}

TEST_F(PointerTest, SpaceTypedBeforeTheWaitEndsItAtOnce) {
    queueInput("key Space\nwait 40000\n");
    // Polling moves the scripted Space into the key buffer before the clock is read, so the wait
    // finds it already there.
    for (int poll = 0; poll < 50 && !keyPressed(); ++poll) {
    }
    ASSERT_EQ(keyBufferCount(), 1);
    const uint64_t start = virtualMs();
    waitSeconds(30);
    EXPECT_LE(virtualMs() - start, 10u);
    EXPECT_EQ(keyBufferCount(), 0);
}

// Of the keys already waiting only the last one counts.
TEST_F(PointerTest, KeysWaitingBeforeTheWaitCountByTheLastOne) {
    const struct {
        uint8_t first, second;
        bool endsAtOnce;
    } cases[] = {{' ', 'a', false}, {'a', ' ', true}, {' ', ' ', true}};
    for (const auto& c : cases) {
        restart("wait 40000\n");
        // Pushed straight into the buffer, so both keys are there before the wait begins, whatever
        // the script's timing.
        pushKeyCode(c.first);
        pushKeyCode(c.second);
        const uint64_t start = virtualMs();
        waitSeconds(3);
        const uint64_t took = virtualMs() - start;
        EXPECT_EQ(took < 10, c.endsAtOnce) << int(c.first) << "," << int(c.second) << ": " << took;
        EXPECT_EQ(keyBufferCount(), 0);
    }
}

TEST_F(PointerTest, OtherKeysAreSwallowed) {
    // The last key comes at 600 ms, before the earliest end allowed for a 2 second wait, 1000 ms,
    // so every key falls inside the wait and must be gone afterwards.
    queueInput("text xy\nwait 300\nkey Enter\nwait 300\nkey Up\nwait 40000\n");
    const uint64_t start = virtualMs();
    waitSeconds(2);
    EXPECT_GE(virtualMs() - start, 1000u);
    EXPECT_EQ(keyBufferCount(), 0);
}
