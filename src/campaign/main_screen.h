// SPDX-License-Identifier: GPL-3.0-or-later
// The campaign screen: the map in its frames, the legend, the panel with the
// treasury and the army, and the colouring of the regions.
#pragma once

#include <cstdint>
#include <string>

#include "campaign/state.h"

// The map picture's top-left corner on the screen; the tables are in map
// coordinates.
constexpr int mapLeft = 20;
constexpr int mapTop = 20;

// Regions 1..14 are the counties, 15 and 16 the Order's land, 17 Russia.
constexpr int regionCount = 17;

enum PaintStyle : uint8_t { paintFree = 0, paintOrder = 1, paintHighlight = 2 };

// The adapter's default but for entries 5 and 6; 6, the outline colour,
// becomes a dark green. Entries 1..15, EGA colour numbers.
inline constexpr uint8_t mapPalette[16] = {0, 1, 2, 3, 4, 60, 16, 7, 56, 57, 58, 59, 60, 61, 62, 63};
inline constexpr uint8_t orderPattern[8] = {0xC1, 0xDD, 0x08, 0x49, 0x7F, 0x49, 0x08, 0xDD};
inline constexpr uint8_t waterPattern[8] = {0x70, 0x88, 0x07, 0x00, 0x70, 0x88, 0x07, 0x00};

// Every outline of the map, the legend and the frames is drawn in this colour,
// and every fill of the map stops at it.
constexpr int outlineColour = 6;

// False, with the damaged map file named in `error`, where the map will not read.
[[nodiscard]] bool mainScreen(std::string& error);
// Floods the region's area(s) with the style and puts a county's fortress
// marker back on top. The army marker is not kept: erase it before and draw
// it again after. Regions or styles out of range change nothing / keep the
// fill setting.
void paintCounty(const CampaignState& state, int region, int style);
void showMoney(const CampaignState& state);
void showArmy(const CampaignState& state);

// The army marker is on the map exactly while the army stands in a county,
// not aboard. Erase it before repainting under it; draw it again after.
bool armyMarkerShown(const CampaignState& state);
void eraseArmyMarker(const CampaignState& state);
void redrawArmyMarker(const CampaignState& state);
// Repaints a county that may lie under the army marker (some markers reach
// over the border into the next county) and puts the marker back.
void repaintUnderMarker(const CampaignState& state, int region, int style);
// The ship is drawn with XOR at a sea position 1..17: the same call puts it
// on and takes it off. Positions without a place on the map draw nothing.
// The army marker, where the state shows it, stays on top.
void toggleShip(const CampaignState& state, uint8_t position);
