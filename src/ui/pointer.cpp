// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse module over the driver, the wait for a pointer choice on the map
// and the pause the player may cut short.
#include "ui/pointer.h"

#include "pc/clock.h"
#include "pc/keyboard.h"
#include "pc/mouse.h"
#include "ui/draw.h"

// Last: the calls game code must not make stop compiling here.
#include "pc/forbidden.h"

bool mousePresent = false;

namespace {

uint16_t buttonsSeen = 0;  // as the last mouseRead found them
uint32_t leftPresses = 0;
uint32_t rightPresses = 0;

}  // namespace

void mouseReset() {
    mousePresent = mouseDriverReset();
    buttonsSeen = 0;
}

void mouseShow() {
    if (mousePresent) mouseDriverShow();
}

void mouseHide() {
    if (mousePresent) mouseDriverHide();
}

void mouseRead(uint16_t& x, uint16_t& y, bool& left, bool& right) {
    x = 0;
    y = 0;
    left = false;
    right = false;
    if (!mousePresent) return;
    uint16_t buttons = 0;
    mouseDriverRead(x, y, buttons);
    left = (buttons & 1) != 0;
    right = (buttons & 2) != 0;
    if (left && !(buttonsSeen & 1)) ++leftPresses;
    if (right && !(buttonsSeen & 2)) ++rightPresses;
    buttonsSeen = static_cast<uint16_t>(buttons & 3);
}

uint32_t mouseLeftPresses() {
    return leftPresses;
}

uint32_t mouseRightPresses() {
    return rightPresses;
}

bool isArrowKey(uint8_t key) {
    return key == scanCode::up || key == scanCode::left || key == scanCode::right || key == scanCode::down;
}

bool isPointerKey(uint8_t key) {
    return key == keyEnter || key == keyEsc || isArrowKey(key);
}

void trackPointer(uint8_t& key, bool& clicked, uint16_t& x, uint16_t& y, uint8_t pressIsClick) {
    mouseShow();
    key = 0;
    clicked = false;
    bool wentDown = false;
    do {
        if (keyPressed()) {
            key = readKey();
            if (key == 0 && keyPressed()) key = readKey();
        } else {
            bool left = false;
            bool right = false;
            mouseRead(x, y, left, right);
            if (left) wentDown = true;
            if (!left && wentDown) clicked = true;
            if (pressIsClick == 1 && left) clicked = true;
            if (right) key = keyEsc;
        }
    } while (!isPointerKey(key) && !clicked);
    beep(100, 1);
    mouseHide();
}

void waitSeconds(uint16_t seconds) {
    // A Space typed while the screen was being drawn still counts.
    uint8_t lastKey = 0;
    while (keyPressed()) lastKey = readKey();
    uint8_t shownSecond = getTime().second;
    unsigned elapsed = 0;
    bool left = false;
    bool right = false;
    do {
        const TimeOfDay now = getTime();
        if (now.second != shownSecond) {
            shownSecond = now.second;
            ++elapsed;
        }
        // Until the next second only input can end the wait.
        if (elapsed < seconds) clockQuietFor(100u - now.hundredths);
        if (keyPressed()) lastKey = readKey();
        uint16_t x = 0;
        uint16_t y = 0;
        mouseRead(x, y, left, right);
    } while (elapsed < seconds && lastKey != keySpace && !left && !right);
}
