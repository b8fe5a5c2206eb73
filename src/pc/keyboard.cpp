// SPDX-License-Identifier: GPL-3.0-or-later
// The BIOS keyboard buffer: 16 codes in a ring, filled by the backend.
#include "pc/keyboard.h"

#include "pc/machine_internal.h"

namespace {

// Holds typed codes first in, first out until the game reads them. Pushes write behind the newest
// code and reads take from head, after polling the backend so that new input can arrive.
constexpr int keyBufferSize = 16;

struct Keyboard {
    uint8_t buffer[keyBufferSize] = {};
    int head = 0;
    int count = 0;
};

Keyboard keyboard;

}  // namespace

void resetKeyboard() {
    keyboard = Keyboard{};
}

void pushKeyCode(uint8_t code) {
    if (keyboard.count >= keyBufferSize) return;  // a full BIOS buffer drops the key
    // With head 14 and count 3 the code lands in slot 1, past the wrap.
    keyboard.buffer[(keyboard.head + keyboard.count) % keyBufferSize] = code;
    ++keyboard.count;
}

void pushExtendedKey(uint8_t scan) {
    // Both bytes go in or neither: a lone 0 would make the next key read as a scan code.
    if (keyboard.count + 2 > keyBufferSize) return;
    pushKeyCode(0);
    pushKeyCode(scan);
}

int keyBufferCount() {
    return keyboard.count;
}

int keyBufferCodes(uint8_t codes[16]) {
    for (int i = 0; i < keyboard.count; ++i) codes[i] = keyboard.buffer[(keyboard.head + i) % keyBufferSize];
    return keyboard.count;
}

bool keyPressed() {
    pollBackend(PollKind::keyboard);
    return keyboard.count > 0;
}

// Blocks until a code arrives; an extended key takes two calls.
uint8_t readKey() {
    while (keyboard.count == 0) pollBackend(PollKind::keyboard);
    uint8_t code = keyboard.buffer[keyboard.head];
    keyboard.head = (keyboard.head + 1) % keyBufferSize;
    --keyboard.count;
    return code;
}
