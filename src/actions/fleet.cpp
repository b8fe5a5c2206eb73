// SPDX-License-Identifier: GPL-3.0-or-later
// The fleet menu: the army goes aboard or ashore where the ships lie, and the
// ships sail from one sea position to another, every fourth voyage ending the
// month.
#include "actions/fleet.h"

#include <cstdint>
#include <string>

#include "actions/movements.h"
#include "actions/raid.h"
#include "assets/title_intro.h"
#include "campaign/main_screen.h"
#include "campaign/pick_county.h"
#include "pc/graphics.h"
#include "pc/keyboard.h"
#include "ui/menu.h"
#include "ui/pointer.h"
#include "ui/status.h"
#include "ui/translation.h"

// Last: the calls game code must not make stop compiling here.
#include "pc/forbidden.h"

namespace {

enum FleetItem : uint8_t { itemAboard = 1, itemVoyage, itemContinue };
constexpr uint8_t fleetItemCount = itemContinue;

// The "Jätkamine" row, which a click ends a voyage on.
constexpr int continueTop = 190;
constexpr int continueBottom = 210;

constexpr uint8_t voyagesPerMonth = 4;

MenuDef fleetItems() {
    return makeMenu({N_("Peale/maha"), N_("Meresõit"), N_("Jätkamine")});
}

bool seaPositionExists(int position) {
    return position >= 1 && position <= placeCount && seaPositions[position].x != 0;
}

void toggleAnchor(int position) {
    if (!seaPositionExists(position) || anchorImage.empty()) return;
    const Point& at = seaPositions[position];
    putImage(at.x + 23, at.y + 17, anchorImage.data(), XORPut);
}

// Every existing position but the fleet's: the same call puts them on and off.
void toggleIdleAnchors(uint8_t fleetPosition) {
    for (int p = 1; p <= placeCount; ++p) {
        if (p != fleetPosition) toggleAnchor(p);
    }
}

bool inClickBox(int position, uint16_t x, uint16_t y) {
    const Point& at = seaPositions[position];
    return x >= at.x + mapLeft && x <= at.x + mapLeft + 30 && y >= at.y + mapTop && y <= at.y + mapTop + 25;
}

// Where boxes overlap the higher-numbered position wins; 0 when none holds the pointer.
uint8_t seaPositionAt(uint16_t x, uint16_t y) {
    uint8_t found = 0;
    for (int p = 1; p <= placeCount; ++p) {
        if (seaPositionExists(p) && inClickBox(p, x, y)) found = static_cast<uint8_t>(p);
    }
    return found;
}

uint8_t routeFrom(uint8_t position, uint8_t key) {
    if (position < 1 || position > placeCount) return 0;
    return arrowTarget(seaRoutes[position], key);
}

void land(CampaignState& state) {
    const uint8_t place = state.fleetPosition;
    if (isForeignShore(place)) {
        // Foreign land belongs to nobody the army must ask.
        const Point& at = raidStartPos[place];
        drawRaidMarker(state, at.x + mapLeft, at.y + mapTop);
        state.armyOnShips = 0;
        state.armyCounty = place;
    } else if (isCounty(place) && state.counties[place].owner == ownerFree) {
        state.armyCounty = place;
        state.armyOnShips = 0;
        redrawArmyMarker(state);
    } else {
        showMessage(tr("See maakond ei kuulu sulle !"));
    }
}

void embark(CampaignState& state) {
    if (state.fleetPosition != state.armyCounty) {
        showMessage(tr("Mehed on ju laevadest kaugel !"));
    } else if (isForeignShore(state.armyCounty)) {
        // Whoever landed on a foreign shore gets back aboard, ships or no ships.
        eraseRaidMarker(state);
        state.armyOnShips = 1;
    } else if (menPerShip * state.ships >= state.armySoldiers) {
        eraseArmyMarker(state);
        state.armyOnShips = 1;
    } else {
        showMessage(tr("Ühte laeva mahub 30 meest !"));
    }
}

// One voyage; true when it was the month's last.
bool sail(CampaignState& state) {
    clearMenu(2, layoutPanel);
    showStatus(tr("Meresõit"));
    drawMenuItem(itemContinue, menuHighlightColour, layoutPanel, menuItemText(fleetItems(), itemContinue));

    // While the player chooses, every position shows an anchor but the one
    // the ship is shown at.
    uint8_t p = state.fleetPosition;
    toggleAnchor(p);
    toggleShip(state, p);
    bool finished = false;
    while (!finished) {
        toggleAnchor(p);
        toggleShip(state, p);
        uint8_t key = 0;
        bool clicked = false;
        uint16_t x = 0;
        uint16_t y = 0;
        trackPointer(key, clicked, x, y, 0);
        toggleShip(state, p);
        toggleAnchor(p);
        if (clicked) {
            const uint8_t chosen = seaPositionAt(x, y);
            if (chosen != 0) p = chosen;
            finished = x >= panelMenuLeft && x <= panelMenuRight && y >= continueTop && y <= continueBottom;
        } else if (key == keyEnter) {
            finished = true;
        } else {
            const uint8_t next = routeFrom(p, key);
            if (next != 0) p = next;
        }
    }

    drawPanelItems(fleetItems(), fleetItemCount);
    toggleAnchor(p);
    toggleShip(state, p);
    state.fleetPosition = p;
    if (state.armyOnShips) state.armyCounty = p;

    state.voyageCount = static_cast<uint8_t>(state.voyageCount + 1);
    const bool monthEnds = state.voyageCount >= voyagesPerMonth;
    if (monthEnds) {
        state.voyageCount = 0;
        state.leaveSubmenu = 1;
        state.monthOver = 1;
    }
    showAboardStatus(state);
    return monthEnds;
}

}  // namespace

void showAboardStatus(const CampaignState& state) {
    showStatus(state.armyOnShips ? tr("Malev on laevadel") : std::string());
}

void fleetMenu(CampaignState& state) {
    clearMenu(movementItemCount, layoutPanel);
    drawPanelItems(fleetItems(), fleetItemCount);
    toggleIdleAnchors(state.fleetPosition);
    showAboardStatus(state);

    uint8_t selection = 0;
    uint8_t key = 0;
    runPanelMenu(fleetItems(), fleetItemCount, key, selection, [&](uint8_t choice) {
        bool leaving = false;
        switch (choice) {
            case itemAboard:
                if (state.armyOnShips) {
                    land(state);
                } else {
                    embark(state);
                }
                showAboardStatus(state);
                break;
            case itemVoyage:
                leaving = sail(state);
                break;
            default:
                leaving = true;
                break;
        }
        if (!leaving) showAboardStatus(state);
        return !leaving;
    });

    showStatus("");
    toggleIdleAnchors(state.fleetPosition);
    // The movements menu is under this one and wants its items back.
    clearMenu(movementItemCount, layoutPanel);
    drawPanelItems(movementItems(), movementItemCount);
}
