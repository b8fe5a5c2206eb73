// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/clicks.h"

#include <algorithm>

// Passes the host's mouse readings to the game in order, but queues one that lifts a button whose
// press the game has not yet polled, and those that come after it. Applying a reading marks its
// new presses as unseen; the game's own read clears the marks, and release() can then drain the
// queue.
bool ClickPairing::releasesUnseen(const Reading& next) const {
    return (shown_.buttons & ~next.buttons & unseenPresses_) != 0;
}

void ClickPairing::apply(const Reading& reading) {
    unseenPresses_ = static_cast<uint16_t>(unseenPresses_ | (reading.buttons & ~shown_.buttons));
    shown_ = reading;
    input_.mouse(static_cast<uint16_t>(reading.x), static_cast<uint16_t>(reading.y), reading.buttons);
}

void ClickPairing::reading(int x, int y, uint16_t buttons) {
    const uint16_t released = last_.buttons & ~buttons;
    last_ = Reading{std::clamp(x, 0, screenWidth - 1), std::clamp(y, 0, screenHeight - 1),
                    static_cast<uint16_t>(buttons & 3)};
    if (!held_.empty() || (released & unseenPresses_) != 0) {
        if (held_.size() < heldLimit) {
            held_.push_back(last_);
            return;
        }
        // A full queue is emptied in order, unseen presses or not, so that the new reading can
        // follow directly.
        release(true);
    }
    apply(last_);
}

bool ClickPairing::due() const {
    return !held_.empty() && !releasesUnseen(held_.front());
}

bool ClickPairing::release(bool all) {
    bool released = false;
    while (!held_.empty()) {
        if (!all && releasesUnseen(held_.front())) break;
        apply(held_.front());
        held_.pop_front();
        released = true;
    }
    return released;
}

void ClickPairing::letGo() {
    held_.clear();
    last_.buttons = 0;
    apply(last_);
}
