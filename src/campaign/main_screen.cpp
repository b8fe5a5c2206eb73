// SPDX-License-Identifier: GPL-3.0-or-later
#include "campaign/main_screen.h"

#include "assets/picture_files.h"
#include "assets/title_intro.h"
#include "pc/graphics.h"
#include "ui/draw.h"
#include "ui/menu.h"
#include "ui/status.h"
#include "ui/translation.h"

// Last: the calls game code must not make stop compiling here.
#include "pc/forbidden.h"

namespace {

// Draws the campaign map and later recolours it in place with flood fills that stop at the outline
// colour. mainScreen lays down sprites, frames, fills and labels; after that paintCounty refills a
// region from its seed points. The army marker lies over the map, so a change beneath it goes in a
// fixed order: put the saved background back, change the map, draw the marker again. The ship
// follows the same order when toggled. The state is only read here, so callers must call again
// after changing it.
constexpr Point orderLandSeeds[2] = {{30, 370}, {230, 370}};  // regions 15, 16
constexpr Point russiaSeed = {510, 250};
constexpr Point russiaNorthSeed = {510, 40};
constexpr Point waterSeeds[4] = {{120, 377}, {510, 300}, {345, 250}, {460, 140}};

constexpr int panelCentre = 583;
constexpr int figureBandLeft = 530;
constexpr int figureBandWidth = 100;

void fillAt(Point p) {
    floodFill(p.x, p.y, outlineColour);
}

// Clears the row first, so that 95 drawn after 100 leaves no old digit beside it.
void showFigure(int y, uint16_t value) {
    clearTextRow(figureBandLeft, y, figureBandWidth, 1, panelColour);
    drawText(panelCentre, y, 1, 1, CenterText, intToText(value));
}

}  // namespace

bool mainScreen(std::string& error) {
    // Black entries hide the drawing while it is built up; setting mapPalette at the end shows it
    // all at once.
    for (int i = 1; i <= 15; ++i) setPalette(i, 0);

    PictureBuffer unused;
    if (!loadSprite(mapLeft, mapTop, "eesti1.spr", unused, 0, error)) return false;
    if (!loadSprite(mapLeft, 270, "eesti2.spr", unused, 0, error)) return false;

    setBkColor(7);
    // The frames and circles must be closed in this colour before the fills, which would otherwise
    // run out of them.
    setColor(outlineColour);
    setLineStyle(SolidLn, 0, ThickWidth);
    drawRoundFrame(50, 50, 490, 350, outlineColour, 30);
    drawRoundFrame(50, 430, 490, 430, outlineColour, 30);
    circle(540, 390, 10);
    circle(540, 420, 10);
    circle(540, 450, 10);

    setFillStyle(SolidFill, panelColour);
    floodFill(0, 0, outlineColour);
    setFillStyle(SolidFill, 4);
    floodFill(17, 50, outlineColour);
    floodFill(17, 430, outlineColour);

    setFillPattern(waterPattern, 1);
    for (Point p : waterSeeds) fillAt(p);

    // The legend uses the same styles as paintCounty, so change both together. The seed (540, 385)
    // lies 5 above the centre of a circle of radius 10, hence inside it.
    setFillStyle(SolidFill, 10);
    floodFill(540, 385, outlineColour);
    setFillPattern(orderPattern, 14);
    floodFill(540, 415, outlineColour);
    for (Point p : orderLandSeeds) fillAt(p);
    setFillStyle(InterleaveFill, 12);
    floodFill(540, 445, outlineColour);
    fillAt(russiaSeed);
    fillAt(russiaNorthSeed);

    drawText(555, 380, 1, 1, LeftText, tr("Vaba maa"));
    drawText(555, 410, keepSetting, keepSetting, keepSetting, tr("Liivi ordu"));
    drawText(555, 440, keepSetting, keepSetting, keepSetting, tr("Venemaa"));
    drawText(panelCentre, 20, keepSetting, keepSetting, CenterText, tr("Raha:"));
    drawText(panelCentre, 60, keepSetting, keepSetting, keepSetting, tr("Malev:"));
    setLineStyle(SolidLn, 0, NormWidth);

    for (int i = 1; i <= 15; ++i) setPalette(i, mapPalette[i]);
    setBkColor(9);
    showStatus(tr("Tere tulemast !"));
    return true;
}

void paintCounty(const CampaignState& state, int region, int style) {
    if (region < 1 || region > regionCount) return;
    switch (style) {
        case paintFree:
            setFillStyle(SolidFill, 10);
            break;
        case paintOrder:
            setFillPattern(orderPattern, 14);
            break;
        case paintHighlight:
            setFillStyle(HatchFill, 15);
            break;
        default:
            break;
    }
    // County points are in map coordinates and need the offset; the seeds of regions 15 to 17 are
    // already screen coordinates.
    if (region <= countyCount) {
        const Point p = countyFillPoint[region];
        floodFill(p.x + mapLeft, p.y + mapTop, outlineColour);
        for (const CountyIsland& island : countyIslands) {
            if (island.county == region)
                floodFill(island.at.x + mapLeft, island.at.y + mapTop, outlineColour);
        }
    } else if (region == 15 || region == 16) {
        fillAt(orderLandSeeds[region - 15]);
    } else {
        // Russia never shows as the Order's; it is only ever hatched.
        if (style != paintHighlight) setFillStyle(InterleaveFill, 12);
        fillAt(russiaSeed);
        // Virumaa's raids strip the north; it grows back with the rest and a
        // new or loaded campaign must not show an old one's plunder.
        fillAt(russiaNorthSeed);
    }
    // The range test comes first because regions 15 to 17 are not counties.
    if (region <= countyCount && state.counties[region].hasFortress == 1) {
        const Point f = fortressMarkerPos[region];
        drawFortressMarker(f.x + mapLeft, f.y + mapTop);
    }
}

void showMoney(const CampaignState& state) {
    showFigure(40, static_cast<uint16_t>(state.money));
}

void showArmy(const CampaignState& state) {
    showFigure(80, state.armySoldiers);
}

bool armyMarkerShown(const CampaignState& state) {
    return state.armyOnShips == 0 && isCounty(state.armyCounty);
}

// Call this before changing armyCounty or armyOnShips: both decide whether and where the
// background is put back.
void eraseArmyMarker(const CampaignState& state) {
    if (!armyMarkerShown(state) || armyBackground.empty()) return;
    const Point& at = armyMarkerPos[state.armyCounty];
    putImage(at.x + mapLeft, at.y + mapTop, armyBackground.data(), CopyPut);
}

void redrawArmyMarker(const CampaignState& state) {
    if (!armyMarkerShown(state)) return;
    const Point& at = armyMarkerPos[state.armyCounty];
    drawArmyMarker(at.x + mapLeft, at.y + mapTop);
}

void repaintUnderMarker(const CampaignState& state, int region, int style) {
    // The saved background holds the old colours, so erasing after the paint would cover the new
    // ones.
    eraseArmyMarker(state);
    paintCounty(state, region, style);
    redrawArmyMarker(state);
}

void toggleShip(const CampaignState& state, uint8_t position) {
    if (position < 1 || position > placeCount || shipImage.empty()) return;
    const Point& at = seaPositions[position];
    if (at.x == 0) return;
    // Soopoolitse's marker reaches over the ship at its coast: what the marker
    // keeps of the map under it must show the ship as it is now.
    eraseArmyMarker(state);
    // XOR with the same image twice restores the pixels: 6 ^ 15 = 9, then 9 ^ 15 = 6. To move the
    // ship, toggle it at the old position, change the position, then toggle again.
    putImage(at.x + 17, at.y + 18, shipImage.data(), XORPut);
    redrawArmyMarker(state);
}
