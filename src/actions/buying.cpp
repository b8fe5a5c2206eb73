// SPDX-License-Identifier: GPL-3.0-or-later
// The purchase window "Ost-müük" and the placing of a bought fortress.
#include "actions/buying.h"

#include <algorithm>
#include <string>

#include "campaign/main_screen.h"
#include "campaign/pick_county.h"
#include "pc/graphics.h"
#include "pc/keyboard.h"
#include "ui/draw.h"
#include "ui/menu.h"
#include "ui/picture.h"
#include "ui/status.h"
#include "ui/translation.h"

// Last: the calls game code must not make stop compiling here.
#include "pc/forbidden.h"

namespace {

constexpr int windowLeft = 20;
constexpr int windowTop = 260;
constexpr int windowRight = 280;
constexpr int windowBottom = 460;

enum GoodsRow : uint8_t {
    rowSoldiers = 1,
    rowCatapults,
    rowSiegeTowers,
    rowShips,
    rowFortresses,
    rowContinue
};
constexpr uint8_t goodsRows = rowContinue;

// By goods row; "Jätkamine" has no price.
constexpr uint16_t goodsPrice[goodsRows + 1] = {0, 5, 50, 100, 150, 500, 0};

MenuDef goodsItems() {
    return makeMenu(
        {N_("Sõdur"), N_("Kiviheitemasin"), N_("Piiramistorn"), N_("Laev"), N_("Linnus"), N_("Jätkamine")});
}

int rowY(uint8_t row) {
    return 300 + 20 * row;
}

// d is -1 (sold at the full price), 0 (only redrawn) or +1 (bought).
void updateRow(CampaignState& state, PurchaseCounts& counts, uint8_t row, int d) {
    counts.row[row] = clampCount(int32_t{counts.row[row]} + d);
    state.money = clampMoney(int32_t{state.money} - d * int32_t{goodsPrice[row]});
    const int y = rowY(row);
    clearTextRow(200, y, 65, 1, windowColour);
    drawText(265, y, 1, 1, RightText, intToText(counts.row[row]));
    showMoney(state);
}

// Money is signed and may be below 0; the price never is.
bool affords(const CampaignState& state, uint8_t row) {
    return int32_t{state.money} >= int32_t{goodsPrice[row]};
}

bool freeSiteExists(const CampaignState& state) {
    for (int c = 1; c <= countyCount; ++c)
        if (fortressSite[c] == 1 && state.counties[c].hasFortress == 0) return true;
    return false;
}

}  // namespace

void buildFortress(CampaignState& state, PurchaseCounts& counts) {
    // The window goes out of the way so the whole map can be seen and clicked.
    PictureBuffer window(imageSize(windowLeft, windowTop, windowRight, windowBottom));
    getImage(windowLeft, windowTop, windowRight, windowBottom, window.data());
    if (!windowSave.empty()) putImage(windowLeft, windowTop, windowSave.data(), CopyPut);

    bool placed = false;
    if (!freeSiteExists(state)) {
        showMessage(tr("Rohkem linnuseid ei saa ehitada"));
    } else {
        for (;;) {
            pickCounty(state, state.pickedCounty);
            const uint8_t chosen = state.pickedCounty;
            if (chosen < 1 || chosen > countyCount) break;
            bool refused = false;
            if (fortressSite[chosen] == 0) {
                showMessage(tr("Sinna ei saa linnust ehitada !"));
                refused = true;
            }
            if (state.counties[chosen].hasFortress != 0) {
                showMessage(tr("Seal on linnus juba olemas !"));
                refused = true;
            }
            if (refused) continue;
            // The army marker keeps the map under it; take it off while the map changes.
            eraseArmyMarker(state);
            const Point& at = fortressMarkerPos[chosen];
            drawFortressMarker(at.x + mapLeft, at.y + mapTop);
            redrawArmyMarker(state);
            state.counties[chosen].hasFortress = 1;
            placed = true;
            break;
        }
    }

    putImage(windowLeft, windowTop, window.data(), CopyPut);
    if (placed) updateRow(state, counts, rowFortresses, +1);
}

void buyMenu(CampaignState& state) {
    showStatus("");
    openWindow(windowLeft, windowTop, windowRight, windowBottom);

    PurchaseCounts counts{};
    counts.row[rowSoldiers] = state.armySoldiers;
    counts.row[rowCatapults] = state.armyCatapults;
    counts.row[rowSiegeTowers] = state.armySiegeTowers;
    counts.row[rowShips] = state.ships;
    counts.row[rowFortresses] = state.fortressCount;

    drawText(150, 270, 15, 2, CenterText, tr("Ost-müük"));
    drawText(40, 300, 1, 1, LeftText, tr("Hind                Malev"));
    const MenuDef& items = goodsItems();
    for (uint8_t row = 1; row <= goodsRows; ++row) {
        if (row < rowContinue) drawText(40, rowY(row), 1, 1, LeftText, intToText(goodsPrice[row]));
        drawMenuItem(row, menuPlainColour, layoutBuying, menuItemText(items, row));
        if (row < rowContinue) updateRow(state, counts, row, 0);
    }

    uint8_t selection = 1;
    uint8_t key = 0;
    for (;;) {
        runMenu(95, 200, 325, goodsRows, layoutBuying, items, key, selection);
        if (key == keyEnter && selection == rowContinue) break;
        // A sale that the treasury could not hold, or a purchase of a count
        // already at its limit, is refused rather than lost.
        if (key == scanCode::left && selection <= rowShips && counts.row[selection] > 0 &&
            int32_t{state.money} + goodsPrice[selection] <= moneyMax) {
            updateRow(state, counts, selection, -1);
        } else if (key == scanCode::right && selection <= rowShips && affords(state, selection) &&
                   counts.row[selection] < countMax) {
            updateRow(state, counts, selection, +1);
        } else if (key == scanCode::right && selection == rowFortresses && affords(state, selection)) {
            buildFortress(state, counts);
        }
    }

    state.armySoldiers = counts.row[rowSoldiers];
    state.armyCatapults = counts.row[rowCatapults];
    state.armySiegeTowers = counts.row[rowSiegeTowers];
    state.ships = counts.row[rowShips];
    state.fortressCount = static_cast<uint8_t>(std::min<uint16_t>(counts.row[rowFortresses], 255));
    closeWindow(windowLeft, windowTop);
    state.monthOver = 1;
    showArmy(state);
}
