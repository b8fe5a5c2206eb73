// SPDX-License-Identifier: GPL-3.0-or-later
// A quick click can bring the press and the release in one go, and the game
// only polls the button state: a release waits, with the mouse readings
// after it, until the game has read the mouse once with the button down, or
// the click is never seen. The SDL backend and the page share this.
#pragma once

#include <cstdint>
#include <deque>

#include "pc/backend.h"

class ClickPairing {
public:
    explicit ClickPairing(InputSink& input) : input_(input) {}

    // The host's pointer is at (x, y) in screen pixels (kept on the screen)
    // with `buttons` down (bit 0 left, bit 1 right): to the game now, or
    // held back behind an unseen press.
    void reading(int x, int y, uint16_t buttons);
    // The game has read the mouse: the presses it has are seen.
    void gameReadMouse() { unseenPresses_ = 0; }
    // Hands over the held readings that may go now (all of them with
    // `all`); true when any went.
    bool release(bool all = false);
    // Buttons let go outside the window never come back up: every button is
    // up at once, and nothing is held.
    void letGo();
    // A held reading the next release hands over.
    bool due() const;
    bool holding() const { return !held_.empty(); }
    // The pointer and buttons as last read from the host.
    int x() const { return last_.x; }
    int y() const { return last_.y; }
    uint16_t buttons() const { return last_.buttons; }

private:
    struct Reading {
        int x = 0, y = 0;
        uint16_t buttons = 0;
    };
    // Buttons down in `shown` and up in `next` whose press the game has not seen.
    bool releasesUnseen(const Reading& next) const;
    void apply(const Reading& reading);

    static constexpr size_t heldLimit = 64;
    InputSink& input_;
    Reading last_;   // as the host last gave it
    Reading shown_;  // as the game has it
    std::deque<Reading> held_;
    uint16_t unseenPresses_ = 0;  // buttons gone down since the game last read the mouse
};
