// SPDX-License-Identifier: GPL-3.0-or-later
// The raiding party: walked pixel by pixel over foreign land, it strips the
// land's dots from the map picture, which is all the loot store there is.
#include "actions/raid.h"

#include "campaign/main_screen.h"
#include "pc/graphics.h"
#include "pc/keyboard.h"
#include "pc/random.h"
#include "ui/draw.h"
#include "ui/pointer.h"
#include "ui/status.h"
#include "ui/translation.h"

// Last: the calls game code must not make stop compiling here.
#include "pc/forbidden.h"

namespace {

constexpr int plunderedColour = 7;

bool raidsFromCounty(uint8_t place) {
    return isCounty(place) && hasRaidStart(place);
}

bool isLoot(int colour) {
    return colour == 12 || colour == 14;
}

void homeSquare(int homeX, int homeY, int colour) {
    setColor(colour);
    rectangle(homeX - 11, homeY - 11, homeX + 10, homeY + 10);
}

void showSoldiers(const CampaignState& state) {
    clearTextRow(100, 40, 50, 1, windowColour);
    drawText(150, 40, 15, 1, RightText, intToText(state.armySoldiers));
}

void showLoot(uint16_t loot) {
    clearTextRow(100, 60, 50, 1, windowColour);
    drawText(150, 60, 15, 1, RightText, intToText(loot));
}

// The key a held or clicked button means: toward the pointer, sideways first.
uint8_t keyTowardPointer(const CampaignState& state, int x, int y) {
    const int cx = state.raidMarkerX, cy = state.raidMarkerY;
    if (x < cx - 10) return scanCode::left;
    if (x > cx + 10) return scanCode::right;
    if (y < cy - 10) return scanCode::up;
    if (y > cy + 10) return scanCode::down;
    return 0;
}

// The next arrow the player gives; other keys and a click on the marker
// itself do nothing, and there is no way to call the raid off.
uint8_t readDirection(const CampaignState& state) {
    for (;;) {
        uint8_t key = 0;
        bool clicked = false;
        uint16_t pointerX = 0, pointerY = 0;
        trackPointer(key, clicked, pointerX, pointerY, 1);
        if (clicked) key = keyTowardPointer(state, pointerX, pointerY);
        if (isArrowKey(key)) return key;
    }
}

// Up or left tests the marker's own first row or column, down or right the
// one just beyond it.
struct TestLine {
    int x, y, alongX, alongY;
};

TestLine testLine(int cx, int cy, int dx, int dy) {
    const int alongX = dy != 0 ? 1 : 0;
    return {dy != 0 ? cx - 10 : cx + 10 * dx, dy != 0 ? cy + 10 * dy : cy - 10, alongX, 1 - alongX};
}

bool lineBlocked(const TestLine& line) {
    for (int i = 0; i < 20; ++i)
        if (getPixel(line.x + i * line.alongX, line.y + i * line.alongY) == outlineColour) return true;
    return false;
}

// Borders on all four sides: since a step up or left tests the marker's own
// edge, a party can walk into a corner it cannot leave, and without a way
// out the raid would never end.
bool cornered(CampaignState& state) {
    eraseRaidMarker(state);
    const int cx = state.raidMarkerX, cy = state.raidMarkerY;
    const bool stuck = lineBlocked(testLine(cx, cy, 0, -1)) && lineBlocked(testLine(cx, cy, 0, 1)) &&
                       lineBlocked(testLine(cx, cy, -1, 0)) && lineBlocked(testLine(cx, cy, 1, 0));
    drawRaidMarker(state, cx - 10, cy - 10);
    return stuck;
}

// One step of the party. False when a border stopped it; otherwise `loot`
// is what the step brought.
bool step(CampaignState& state, uint8_t key, uint16_t& loot) {
    int dx = 0, dy = 0;
    if (key == scanCode::up) dy = -1;
    if (key == scanCode::down) dy = 1;
    if (key == scanCode::left) dx = -1;
    if (key == scanCode::right) dx = 1;

    eraseRaidMarker(state);
    const int cx = state.raidMarkerX, cy = state.raidMarkerY;
    const TestLine line = testLine(cx, cy, dx, dy);
    const int x = line.x, y = line.y, alongX = line.alongX, alongY = line.alongY;
    const bool blocked = lineBlocked(line);

    loot = 0;
    if (blocked) {
        beep(1000, 30);
        dx = dy = 0;
    } else {
        const uint16_t perDot = dy != 0 ? 1 : 2;
        for (int i = 0; i < 20; ++i) {
            const int px = x + i * alongX, py = y + i * alongY;
            if (!isLoot(getPixel(px, py))) continue;
            loot = static_cast<uint16_t>(loot + perDot);
            putPixel(px, py, plunderedColour);
        }
    }
    drawRaidMarker(state, cx + dx - 10, cy + dy - 10);
    return !blocked;
}

}  // namespace

bool hasRaidStart(uint8_t place) {
    return place >= 1 && place <= placeCount && raidStartPos[place].x != 0;
}

void drawRaidMarker(CampaignState& state, int x, int y) {
    const uint16_t needed = imageSize(x, y, x + 19, y + 19);
    if (raidBackground.size() < needed) raidBackground.resize(needed);
    getImage(x, y, x + 19, y + 19, raidBackground.data());
    for (int row = 0; row < 20; ++row)
        for (int column = 0; column < 20; ++column)
            if (raidMarkerImage[row][column] != 0)
                putPixel(x + column, y + row, raidMarkerImage[row][column]);
    state.raidMarkerX = static_cast<uint16_t>(x + 10);
    state.raidMarkerY = static_cast<uint16_t>(y + 10);
}

void eraseRaidMarker(const CampaignState& state) {
    if (raidBackground.size() < 4) return;
    putImage(state.raidMarkerX - 10, state.raidMarkerY - 10, raidBackground.data(), CopyPut);
}

void redrawRaidMarker(CampaignState& state) {
    drawRaidMarker(state, state.raidMarkerX - 10, state.raidMarkerY - 10);
}

bool armyAshoreAbroad(const CampaignState& state) {
    return !state.armyOnShips && isForeignShore(state.armyCounty);
}

void raid(CampaignState& state) {
    const uint8_t place = state.armyCounty;
    if (!hasRaidStart(place)) return;
    const Point& start = raidStartPos[place];

    showStatus(tr("Rüüsteretk"));
    if (raidsFromCounty(place)) {
        eraseArmyMarker(state);
        drawRaidMarker(state, start.x + mapLeft, start.y + mapTop);
    }
    // The home square is centred on the marker as it first stands.
    const int homeX = start.x + mapLeft + 10, homeY = start.y + mapTop + 10;
    eraseRaidMarker(state);
    homeSquare(homeX, homeY, 4);
    drawRaidMarker(state, homeX - 10, homeY - 10);

    uint16_t raidLoot = 0;
    showStatus("");
    openWindow(30, 30, 170, 105);
    drawText(50, 40, 1, 1, LeftText, tr("Malev"));
    drawText(50, 60, keepSetting, keepSetting, keepSetting, tr("Saak"));
    drawText(150, 40, 15, 1, RightText, intToText(state.armySoldiers));
    drawText(150, 60, keepSetting, keepSetting, keepSetting, intToText(raidLoot));

    do {
        uint16_t loot = 0;
        if (!step(state, readDirection(state), loot)) {
            // A border: no man, no loot. Cornered, the party finds its way home.
            if (cornered(state)) break;
            continue;
        }
        raidLoot = clampCount(int32_t{raidLoot} + loot);
        showLoot(raidLoot);
        uint16_t loss = static_cast<uint16_t>(randomBelow(2));
        if (loss > state.armySoldiers) loss = state.armySoldiers;
        state.armySoldiers = static_cast<uint16_t>(state.armySoldiers - loss);
        showSoldiers(state);
    } while (!(state.raidMarkerX == homeX && state.raidMarkerY == homeY) && state.armySoldiers > 0);

    eraseRaidMarker(state);
    homeSquare(homeX, homeY, plunderedColour);
    if (raidsFromCounty(place)) {
        redrawArmyMarker(state);
    } else {
        drawRaidMarker(state, homeX - 10, homeY - 10);
    }
    showArmy(state);
    if (state.armySoldiers > 0) state.money = clampMoney(int32_t{state.money} + raidLoot);
    showMoney(state);
    closeWindow(30, 30);
    showStatus("");
}
