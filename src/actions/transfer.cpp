// SPDX-License-Identifier: GPL-3.0-or-later
// The troop transfer window: soldiers, catapults and siege towers move one at
// a time between the county where the army stands and the army.
#include "actions/transfer.h"

#include <string>

#include "campaign/main_screen.h"
#include "pc/graphics.h"
#include "pc/keyboard.h"
#include "ui/draw.h"
#include "ui/menu.h"
#include "ui/status.h"
#include "ui/translation.h"

// Last: the calls game code must not make stop compiling here.
#include "pc/forbidden.h"

namespace {

enum TransferRow : uint8_t { rowSoldiers = 1, rowCatapults, rowSiegeTowers, rowContinue };
constexpr uint8_t itemCount = rowContinue;

MenuDef transferItems() {
    return makeMenu({N_("Sõdurid"), N_("Kiviheitemasinad"), N_("Piiramistornid"), N_("Jätkamine")});
}

// Rows 1..3; entry 0 unused. Nothing reaches the campaign before the window closes.
struct TransferCopies {
    uint16_t county[4];
    uint16_t army[4];
};

int rowY(uint8_t row) {
    return 340 + 20 * row;
}

// Delta +1 takes one from the county into the army, -1 leaves one behind, 0 only redraws.
void transferStep(TransferCopies& copies, uint8_t row, int delta) {
    copies.county[row] = clampCount(int32_t{copies.county[row]} - delta);
    copies.army[row] = clampCount(int32_t{copies.army[row]} + delta);
    const int y = rowY(row);
    clearTextRow(40, y, 50, 1, windowColour);
    drawText(40, y, 1, 1, LeftText, intToText(copies.county[row]));
    clearTextRow(210, y, 75, 1, windowColour);
    drawText(283, y, keepSetting, keepSetting, RightText, intToText(copies.army[row]));
}

}  // namespace

void transferTroops(CampaignState& state) {
    if (!isCounty(state.armyCounty)) return;
    County& county = state.counties[state.armyCounty];

    showStatus(std::string(17, ' ') + trc("county", countyNames[state.armyCounty]));
    openWindow(20, 300, 300, 460);
    drawText(90, 310, 15, 2, LeftText, tr("Vägede ülekanne"));
    drawText(40, 340, 1, 1, LeftText, tr("Maakond               Malev"));

    TransferCopies copies{};
    copies.county[rowSoldiers] = county.soldiers;
    copies.county[rowCatapults] = county.catapults;
    copies.county[rowSiegeTowers] = county.siegeTowers;
    copies.army[rowSoldiers] = state.armySoldiers;
    copies.army[rowCatapults] = state.armyCatapults;
    copies.army[rowSiegeTowers] = state.armySiegeTowers;

    const MenuDef& items = transferItems();
    for (uint8_t i = 1; i <= itemCount; ++i) {
        drawMenuItem(i, menuPlainColour, layoutTransfer, menuItemText(items, i));
        if (i < rowContinue) transferStep(copies, i, 0);
    }

    state.submenuChoice = 1;
    state.leaveSubmenu = 0;
    // An arrow left here by another dialog would keep the first highlight from being drawn.
    state.submenuKey = 0;
    while (!state.leaveSubmenu) {
        runMenu(90, 210, 365, itemCount, layoutTransfer, items, state.submenuKey, state.submenuChoice);
        const uint8_t row = state.submenuChoice;
        switch (state.submenuKey) {
            // A full side takes no more, so no unit is ever lost to the 16-bit limit.
            case scanCode::left:
                if (row < rowContinue && copies.army[row] > 0 && copies.county[row] < countMax)
                    transferStep(copies, row, -1);
                break;
            case scanCode::right:
                if (row < rowContinue && copies.county[row] > 0 && copies.army[row] < countMax)
                    transferStep(copies, row, +1);
                break;
            case keyEnter:
                if (row == rowContinue) state.leaveSubmenu = 1;
                break;
            default:
                break;
        }
    }

    county.soldiers = copies.county[rowSoldiers];
    county.catapults = copies.county[rowCatapults];
    county.siegeTowers = copies.county[rowSiegeTowers];
    state.armySoldiers = copies.army[rowSoldiers];
    state.armyCatapults = copies.army[rowCatapults];
    state.armySiegeTowers = copies.army[rowSiegeTowers];

    closeWindow(20, 300);
    showStatus("");
    showArmy(state);
}
