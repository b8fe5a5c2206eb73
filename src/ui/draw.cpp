// SPDX-License-Identifier: GPL-3.0-or-later
// The drawing primitives every screen is built from.
#include "ui/draw.h"

#include "pc/clock.h"
#include "pc/graphics.h"
#include "pc/speaker.h"
#include "pc/trace.h"

// Last: the calls game code must not make stop compiling here.
#include "pc/forbidden.h"

// Draws text, frames and map markers, wipes the screen and beeps, all through the graphics and
// speaker calls. Text size picks a row of this table for measuring and clearing. Colour and text
// style stay set between calls, which is what lets drawText keep an earlier setting. The marker
// images start all zero and stamp nothing until they are filled.
const FontMetric fontMetrics[11] = {
    {0, 0, 0},    {5, 20, 8},   {5, 23, 9},   {7, 25, 10},  {9, 32, 14},   {12, 40, 19},
    {15, 49, 23}, {20, 60, 28}, {24, 73, 34}, {29, 90, 40}, {39, 118, 50},
};

uint8_t soundOn = 0;

uint8_t armyMarkerImage[25][30] = {};
uint8_t fortressMarkerImage[25][30] = {};
uint8_t raidMarkerImage[20][20] = {};
PictureBuffer armyBackground;
PictureBuffer raidBackground;

namespace {

// Callers pass sizes 1..10; anything else reads as size 1 rather than past the table.
const FontMetric& metricsOf(uint8_t size) {
    return fontMetrics[size >= 1 && size <= 10 ? size : 1];
}

// Zero pixels are transparent: what is already on the screen stays there.
void stampMarker(int x, int y, const uint8_t (&image)[25][30]) {
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 30; ++column)
            if (image[row][column] > 0) putPixel(x + column, y + row, image[row][column]);
}

}  // namespace

std::string intToText(uint16_t value) {
    return std::to_string(value);
}

// Holds the caller for the whole tone; with sound off it returns at once, without the delay.
void beep(uint16_t hertz, uint16_t milliseconds) {
    if (!soundOn) return;
    sound(hertz);
    delay(milliseconds);
    noSound();
}

void wipeScreen() {
    setLineStyle(SolidLn, 0, NormWidth);
    setColor(0);
    setBkColor(0);
    // Outlines close in from the edge, one pixel further each time. Each takes a row at the top
    // and one at the bottom, so 240 of them cover up to 480 rows.
    for (int i = 0; i < 240; ++i) rectangle(i, i, screenWidth - 1 - i, screenHeight - 1 - i);
    traceScreenWipe();
}

void drawRoundFrame(int x1, int y1, int x2, int y2, int colour, int radius) {
    setColor(colour);
    // The given corners are the centres of the arcs, so the frame lies outside them: radius 10
    // draws outlines 10 and 15 pixels out.
    for (int r : {radius, radius + 5}) {
        line(x1, y1 - r, x2, y1 - r);
        arc(x2, y1, 0, 90, r);
        line(x2 + r, y1, x2 + r, y2);
        arc(x2, y2, 270, 360, r);
        line(x2, y2 + r, x1, y2 + r);
        arc(x1, y2, 180, 270, r);
        line(x1 - r, y2, x1 - r, y1);
        arc(x1, y1, 90, 180, r);
    }
}

void drawText(int x, int y, uint8_t colour, uint8_t size, uint8_t justify, const std::string& text) {
    if (size != keepSetting) setTextStyle(GothicFont, HorizDir, size);
    if (justify != keepSetting) setTextJustify(justify, TopText);
    if (colour != keepSetting) setColor(colour);
    outTextXY(x, y, text);
}

void clearTextRow(int x, int y, int width, uint8_t size, uint8_t colour) {
    const FontMetric& m = metricsOf(size);
    setFillStyle(SolidFill, colour);
    bar(x, y + m.top, x + width, y + m.top + m.height);
}

uint16_t textWidth(uint8_t count, uint8_t size) {
    // Each character counts as one advance. Even 255 times the table's largest number, 118, is
    // 30090 and fits 16 bits.
    return static_cast<uint16_t>(count * metricsOf(size).advance);
}

void drawArmyMarker(int x, int y) {
    // The reader makes the buffer for exactly this area; make sure of it all the same.
    const uint16_t needed = imageSize(x, y, x + 29, y + 24);
    if (armyBackground.size() < needed) armyBackground.resize(needed);
    // Saved before stamping, or the kept background would contain the marker itself.
    getImage(x, y, x + 29, y + 24, armyBackground.data());
    stampMarker(x, y, armyMarkerImage);
}

void drawFortressMarker(int x, int y) {
    stampMarker(x, y, fortressMarkerImage);
}
