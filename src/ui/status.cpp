// SPDX-License-Identifier: GPL-3.0-or-later
// The status line at the foot of the main screen, timed messages and the
// single pop-up window with the picture it covers.
#include "ui/status.h"

#include <utility>
#include <vector>

#include "pc/clock.h"
#include "pc/graphics.h"
#include "pc/notice.h"
#include "pc/trace.h"
#include "ui/draw.h"
#include "ui/translation.h"

// Last: the calls game code must not make stop compiling here.
#include "pc/forbidden.h"

PictureBuffer windowSave;
uint16_t windowSaveSize = 0;

namespace {

constexpr int statusX = 45;
constexpr int statusY = 410;
constexpr uint8_t statusSize = 4;
constexpr uint8_t statusColour = 14;
constexpr uint8_t statusChars = 33;

constexpr int frameColour = 5;

}  // namespace

void showStatus(const std::string& text) {
    clearTextRow(statusX, statusY, textWidth(statusChars, statusSize), statusSize, 0);
    drawText(statusX, statusY, statusColour, statusSize, LeftText, text);
    traceStatus(statusX, statusY, statusColour, text);
}

// Drawn as the status line is, taken off the screen and the screen put back
// as it was, to be shown over it.
void showPictureKept() {
    if (!graphicsActive()) return;
    const auto kept = snapshotGraphics();
    const FontMetric& band = fontMetrics[statusSize];
    const int width = textWidth(statusChars, statusSize) + 1;
    const int top = statusY + band.top;
    clearTextRow(statusX, statusY, width - 1, statusSize, 0);
    drawText(statusX, statusY, statusColour, statusSize, LeftText, tr("Pilt on salvestatud !"));
    std::vector<uint8_t> pixels;
    for (int row = 0; row <= band.height; ++row) {
        const uint8_t* at = framebuffer() + (top + row) * screenWidth + statusX;
        pixels.insert(pixels.end(), at, at + width);
    }
    restoreGraphics(*kept);
    showNotice(statusX, top, width, std::move(pixels), 2500);
}

void showMessage(const std::string& text) {
    beep(1000, 25);
    showStatus(text);
    traceMessage(text);
    // Long enough to read whatever the sound switch says; input waits meanwhile.
    delay(2500);
    showStatus("");
    beep(500, 5);
}

void openWindow(int x1, int y1, int x2, int y2) {
    windowSaveSize = imageSize(x1, y1, x2, y2);
    windowSave.assign(windowSaveSize, 0);
    getImage(x1, y1, x2, y2, windowSave.data());
    drawRoundFrame(x1 + 20, y1 + 20, x2 - 20, y2 - 20, frameColour, 15);
    setFillStyle(SolidFill, windowColour);
    floodFill(x1 + 25, y1 + 6, frameColour);
    traceWindowOpen(x1, y1, x2, y2);
}

void closeWindow(int x1, int y1) {
    if (windowSave.empty()) return;  // nothing is open
    putImage(x1, y1, windowSave.data(), CopyPut);
    PictureBuffer().swap(windowSave);
    traceWindowClose(x1, y1);
}
