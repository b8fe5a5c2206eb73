// SPDX-License-Identifier: GPL-3.0-or-later
// BGI-style graphics on a 640x480 framebuffer of 16 palette indices.
// Game code draws only through these calls; the backend shows the result.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pc/screen.h"

enum FillStyle : int {
    EmptyFill = 0,
    SolidFill = 1,
    HatchFill = 7,
    InterleaveFill = 9,
    UserFill = 12,
};

enum LineStyle : int { SolidLn = 0 };
enum LineThickness : int { NormWidth = 1, ThickWidth = 3 };
enum PutMode : int { CopyPut = 0, XORPut = 1 };
enum HorizJustify : int { LeftText = 0, CenterText = 1, RightText = 2 };
enum VertJustify : int { BottomText = 0, VCenterText = 1, TopText = 2 };
enum FontId : int { DefaultFont = 0, GothicFont = 4 };
enum TextDirection : int { HorizDir = 0 };

// Reads EGAVGA.BGI (colour table, default palette) and GOTH.CHR from the data
// directory. On failure returns false with a message naming the file.
bool initGraph(std::string& error);
void closeGraph();
bool graphicsActive();

void clearDevice();
void setPalette(int index, int colour);  // colour: EGA colour number 0..63
int getPaletteEntry(int index);
void setBkColor(int index);
int getBkColor();
void setColor(int colour);
int getColor();
void setLineStyle(int style, uint16_t pattern, int thickness);
int getLineThickness();
void setFillStyle(int style, int colour);
void setFillPattern(const uint8_t pattern[8], int colour);

void putPixel(int x, int y, int colour);
int getPixel(int x, int y);
void line(int x1, int y1, int x2, int y2);
void rectangle(int x1, int y1, int x2, int y2);
void bar(int x1, int y1, int x2, int y2);
// Angles in degrees, counter-clockwise from 3 o'clock.
void arc(int x, int y, int startAngle, int endAngle, int radius);
void circle(int x, int y, int radius);
void floodFill(int x, int y, int border);

void setTextStyle(int font, int direction, int size);
void setTextJustify(int horiz, int vert);
void outTextXY(int x, int y, const std::string& text);
int textPixelWidth(const std::string& text);  // at the current size

// GetImage layout: uint16 LE width-1, uint16 LE height-1, then rows of
// 4-bit pixels, two per byte (high nibble first), each row padded to a byte.
uint16_t imageSize(int x1, int y1, int x2, int y2);
void getImage(int x1, int y1, int x2, int y2, uint8_t* buffer);
void putImage(int x, int y, const uint8_t* buffer, int mode);

// All the graphics mode holds, pixels and settings, to be put back as it was:
// what is drawn for the shown screen alone (F12's notice) leaves the game's
// screen and its drawing settings untouched.
struct GraphicsSnapshot;
std::shared_ptr<const GraphicsSnapshot> snapshotGraphics();
void restoreGraphics(const GraphicsSnapshot& snapshot);

// The raw framebuffer and the colours it is shown in, for the machine and tests.
const uint8_t* framebuffer();
uint32_t framebufferGeneration();  // changes whenever a pixel may have changed
// RGB of each palette index as shown now (index 0 follows the background colour).
void shownColours(uint8_t rgb[16][3]);
