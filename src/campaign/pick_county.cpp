// SPDX-License-Identifier: GPL-3.0-or-later
#include "campaign/pick_county.h"

#include <string>

#include "campaign/main_screen.h"
#include "pc/graphics.h"
#include "pc/keyboard.h"
#include "ui/draw.h"
#include "ui/picture.h"
#include "ui/pointer.h"
#include "ui/status.h"
#include "ui/translation.h"

// Last: the calls game code must not make stop compiling here.
#include "pc/forbidden.h"

namespace {

// The last box that holds the point wins: the boxes overlap.
uint8_t countyAt(uint16_t x, uint16_t y) {
    uint8_t hit = 0;
    for (uint8_t i = 1; i <= countyCount; ++i) {
        const Box& box = countyHitBox[i];
        // All four edges count as inside, and the boxes are shifted from map to screen
        // coordinates.
        if (x >= box.left + mapLeft && y >= box.top + mapTop && x <= box.right + mapLeft &&
            y <= box.bottom + mapTop)
            hit = i;
    }
    return hit;
}

// The owner is passed on as the paint style, so ownerFree and ownerOrder must keep the same
// numbers as paintFree and paintOrder.
void restoreOwner(const CampaignState& state, uint8_t county) {
    paintCounty(state, county, state.counties[county].owner);
}

void highlight(const CampaignState& state, uint8_t county) {
    paintCounty(state, county, paintHighlight);
    showStatus(trc("county", countyNames[county]));
}

}  // namespace

// A 0 means no move, and pickCounty then stays on its county.
uint8_t arrowTarget(const Arrows& arrows, uint8_t key) {
    switch (key) {
        case scanCode::up:
            return arrows.up;
        case scanCode::down:
            return arrows.down;
        case scanCode::left:
            return arrows.left;
        case scanCode::right:
            return arrows.right;
        default:
            return 0;
    }
}

// Moves a highlight until Enter, Esc or a click on the county already highlighted. `result` may be
// state.armyCounty itself, as when an army withdraws, so it is written only after the loop.
void pickCounty(CampaignState& state, uint8_t& result) {
    PictureBuffer saved(imageSize(30, 30, 180, 80));
    getImage(30, 30, 180, 80, saved.data());
    drawRoundFrame(45, 45, 165, 65, 12, 10);
    setFillStyle(SolidFill, windowColour);
    floodFill(45, 45, 12);
    drawText(45, 35, 15, 4, LeftText, tr("Vali maa"));

    const bool markerErased = armyMarkerShown(state);
    if (markerErased) {
        eraseArmyMarker(state);
        // The marker of these counties reaches over into the next one.
        if (state.armyCounty == 8) restoreOwner(state, 9);
        if (state.armyCounty == 9) restoreOwner(state, 10);
        if (state.armyCounty == 12) restoreOwner(state, 11);
    }
    // Without a county to start from, the choice begins at 14.
    uint8_t c = isCounty(state.armyCounty) ? state.armyCounty : 14;

    uint8_t key = 0;
    uint16_t x = 0;
    uint16_t y = 0;
    bool done = false;
    while (!done) {
        highlight(state, c);
        bool clicked = false;
        trackPointer(key, clicked, x, y, 0);
        if (clicked) {
            const uint8_t hit = countyAt(x, y);
            // A first click on another county only moves the highlight; a second one there
            // confirms it.
            if (hit == c) {
                done = true;
            } else if (hit != 0) {
                restoreOwner(state, c);
                c = hit;
                highlight(state, c);
            }
        }
        // c must still be the highlighted county here, so that its own colours return before an
        // arrow moves on.
        if (isPointerKey(key) || done) {
            restoreOwner(state, c);
            showStatus("");
        }
        const uint8_t next = arrowTarget(countyArrows[c], key);
        if (next != 0) c = next;
        if (key == keyEnter || key == keyEsc) done = true;
    }

    result = key == keyEsc ? 0 : c;
    putImage(30, 30, saved.data(), CopyPut);
    // Where `result` is the army's county, this draws the marker at the new place; markerErased
    // keeps the answer from before that change.
    if (markerErased) redrawArmyMarker(state);
}
