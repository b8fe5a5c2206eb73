// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse driver, interrupt 33h functions 0-3, over the state the backend
// reports.
#include "pc/mouse.h"

#include <algorithm>

#include "pc/machine_internal.h"
#include "pc/screen.h"

namespace {

// Keeps the position, buttons and cursor flag behind the driver calls. setMouseState stores what
// the backend delivers, and mouseDriverRead polls before it answers.
struct Mouse {
    uint16_t x = 0, y = 0, buttons = 0;
    int cursorFlag = -1;
};

Mouse mouse;

}  // namespace

void resetMouse() {
    mouse = Mouse{};
}

// Keeps the position on the screen and two button bits: x 700 becomes 639, buttons 7 becomes 3.
void setMouseState(uint16_t x, uint16_t y, uint16_t buttons) {
    mouse.x = std::min<uint16_t>(x, screenWidth - 1);
    mouse.y = std::min<uint16_t>(y, screenHeight - 1);
    mouse.buttons = buttons & 3;
}

// Must not poll: pollBackend itself reads the position here while gathering the screen.
uint16_t mouseX() {
    return mouse.x;
}
uint16_t mouseY() {
    return mouse.y;
}

uint16_t mouseButtons() {
    return mouse.buttons;
}

bool mouseDriverReset() {
    mouse.cursorFlag = -1;
    return runningBackend() != nullptr;
}

// Hides nest: two from 0 give -2 and need two shows, while extra shows at 0 do not add up.
void mouseDriverShow() {
    if (mouse.cursorFlag < 0) ++mouse.cursorFlag;
}

void mouseDriverHide() {
    --mouse.cursorFlag;
}

void mouseDriverRead(uint16_t& x, uint16_t& y, uint16_t& buttons) {
    pollBackend(PollKind::mouse);
    x = mouse.x;
    y = mouse.y;
    buttons = mouse.buttons;
}

bool mouseCursorVisible() {
    return mouse.cursorFlag == 0;
}
