// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing primitives of the toolkit: numbers as text, tones, the screen wipe,
// the rounded frame, gothic text and the two map markers.
#pragma once

#include <cstdint>
#include <string>

#include "ui/picture.h"

constexpr uint8_t keepSetting = 255;  // colour, size or justification unchanged

struct FontMetric {
    int top;      // offset from y to the top of the glyph band
    int height;   // height of the band
    int advance;  // average pixels per character
};
extern const FontMetric fontMetrics[11];  // indexed by size 1..10

extern uint8_t soundOn;

// Filled by the picture readers during the intro; 0 is transparent.
extern uint8_t armyMarkerImage[25][30];
extern uint8_t fortressMarkerImage[25][30];
extern uint8_t raidMarkerImage[20][20];
extern PictureBuffer armyBackground;
extern PictureBuffer raidBackground;

std::string intToText(uint16_t value);
void beep(uint16_t hertz, uint16_t milliseconds);
void wipeScreen();
void drawRoundFrame(int x1, int y1, int x2, int y2, int colour, int radius);
void drawText(int x, int y, uint8_t colour, uint8_t size, uint8_t justify, const std::string& text);
void clearTextRow(int x, int y, int width, uint8_t size, uint8_t colour);
uint16_t textWidth(uint8_t count, uint8_t size);
void drawArmyMarker(int x, int y);
void drawFortressMarker(int x, int y);
