// SPDX-License-Identifier: GPL-3.0-or-later
// A headless screen with the mouse driver answering and the sound on, as the
// program has them once it has started.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/graphics.h"
#include "pc/trace.h"
#include "program/script.h"
#include "support/harness.h"
#include "ui/draw.h"
#include "ui/menu.h"
#include "ui/pointer.h"

class ToolkitTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        mouseReset();
        soundOn = 1;
        menuSideClick = false;
    }

    // The game reads the last event and polls once more in the same breath; a
    // little spare time keeps that poll from counting as waiting for more.
    static void queueInput(const std::string& script) { queueScript(script + "wait 100\n"); }
    void restart(const std::string& script) {
        stopHeadless();
        startHeadless(script + "wait 100\n");
        mouseReset();
        soundOn = 1;
        menuSideClick = false;
    }
};

inline std::vector<uint8_t> screenCopy() {
    const uint8_t* pixels = framebuffer();
    return {pixels, pixels + screenWidth * screenHeight};
}

inline void fillScreen(int colour) {
    setFillStyle(SolidFill, colour);
    bar(0, 0, screenWidth - 1, screenHeight - 1);
}

// Blocks of every colour but the window frame's, so that a fill cannot stop early
// and a wrong restore shows.
inline void drawBusyPicture() {
    static constexpr int colours[] = {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int by = 0; by < screenHeight; by += 7)
        for (int bx = 0; bx < screenWidth; bx += 9) {
            setFillStyle(SolidFill, colours[(bx / 9 + 3 * (by / 7)) % 15]);
            bar(bx, by, bx + 8, by + 6);
        }
}

inline int tonesOf(unsigned hertz, unsigned milliseconds) {
    int n = 0;
    for (const ToneEvent& tone : toneLog())
        if (tone.hertz == hertz && tone.milliseconds == milliseconds) ++n;
    return n;
}
