// SPDX-License-Identifier: GPL-3.0-or-later
#include "pc/screen_image.h"

void drawCursor(const Screen& screen, uint8_t* out, int channels) {
    if (!screen.cursorVisible || !screen.cursorShape) return;
    for (int row = 0; row < cursorHeight; ++row) {
        for (int col = 0; col < cursorWidth; ++col) {
            const char c = screen.cursorShape[row][col];
            const int x = screen.cursorX + col, y = screen.cursorY + row;
            // A space is see-through, '#' is black and any other character white. Cells off the
            // screen are skipped, so a cursor at x = 636 shows only its first four columns.
            if (c == ' ' || x < 0 || y < 0 || x >= screenWidth || y >= screenHeight) continue;
            const uint8_t v = c == '#' ? 0 : 255;
            uint8_t* at = out + (static_cast<size_t>(y) * screenWidth + x) * static_cast<size_t>(channels);
            at[0] = at[1] = at[2] = v;
        }
    }
}

void screenPixels(const Screen& screen, uint8_t* out, int channels) {
    // Without pixels `out` stays as it was and the cursor is not drawn either; screenRgb then
    // returns its zeroed, black image.
    if (!screen.pixels) return;
    for (int i = 0; i < screenWidth * screenHeight; ++i) {
        // The mask keeps the palette index within 0..15, whatever the upper bits hold.
        const uint8_t* c = screen.colours[screen.pixels[i] & 15];
        uint8_t* at = out + static_cast<size_t>(i) * static_cast<size_t>(channels);
        at[0] = c[0], at[1] = c[1], at[2] = c[2];
    }
    drawCursor(screen, out, channels);
}

std::vector<uint8_t> screenRgb(const Screen& screen) {
    std::vector<uint8_t> rgb(static_cast<size_t>(screenWidth) * screenHeight * 3);
    screenPixels(screen, rgb.data(), 3);
    return rgb;
}

uint64_t screenHash(const Screen& screen) {
    uint64_t hash = 0xcbf29ce484222325ull;
    if (!screen.pixels) return hash;
    for (int i = 0; i < screenWidth * screenHeight; ++i) {
        // Colours are hashed, not indices, so a palette change alters the hash even when the
        // pixels stay the same.
        for (uint8_t byte : screen.colours[screen.pixels[i] & 15]) hash = (hash ^ byte) * 0x100000001b3ull;
    }
    return hash;
}
