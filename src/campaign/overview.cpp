// SPDX-License-Identifier: GPL-3.0-or-later
#include "campaign/overview.h"

#include <string>

#include "campaign/pick_county.h"
#include "pc/graphics.h"
#include "ui/draw.h"
#include "ui/menu.h"
#include "ui/status.h"
#include "ui/translation.h"

// Last: the calls game code must not make stop compiling here.
#include "pc/forbidden.h"

namespace {

// Runs the submenu of reports and keeps at most one report window open. For each choice the
// callback in overviewMenu first closes the window the previous choice left, then draws the new
// report and notes which window it opened. The realm report adds up the free counties beside the
// army's own figures, the Order's report reads its counters directly, and the county report sends
// the player to the map to pick first. These numbers must keep the order of the labels in
// overviewItems, because the callback switches on them.
enum OverviewItem : uint8_t { itemRealm = 1, itemOrder, itemCounty, itemContinue };
constexpr uint8_t itemCount = itemContinue;
constexpr uint8_t labelColour = 1;
constexpr uint8_t figureColour = 15;
constexpr int labelX = 40;

// Windows are told apart by their top-left corner, which closeWindow needs: (20, 300) for the
// realm and county reports, (20, 320) for the Order's.
enum ReportWindow { noWindow, largeWindow, orderWindow };

MenuDef overviewItems() {
    return makeMenu({N_("Eestimaa"), N_("Liivimaa"), N_("Maakond"), N_("Jätkamine")});
}

// Translates here, so callers pass the untranslated text marked with N_.
void label(int y, const char* text) {
    drawText(labelX, y, labelColour, 1, LeftText, tr(text));
}

// The counties' sums may pass 65535 in a long campaign: a report shows them whole.
void figure(int x, int y, uint32_t value) {
    drawText(x, y, figureColour, 1, RightText, std::to_string(value));
}

void realmReport(const CampaignState& state) {
    // Wide enough for every county at its 16-bit limit: 14 * 65535 = 917490 soldiers.
    uint32_t soldiers = 0;
    uint32_t catapults = 0;
    uint32_t towers = 0;
    for (int c = 1; c <= countyCount; ++c) {
        const County& county = state.counties[c];
        if (county.owner != ownerFree) continue;
        soldiers += county.soldiers;
        catapults += county.catapults;
        towers += county.siegeTowers;
    }
    showStatus("");
    openWindow(20, 300, 340, 460);
    // Figures are right-aligned, so x = 250 and x = 320 are the right edges of the counties' and
    // the army's columns.
    drawText(170, 320, figureColour, 1, LeftText, tr("Maakonnad  Malev"));
    label(340, N_("Sõdurid"));
    figure(250, 340, soldiers);
    figure(320, 340, state.armySoldiers);
    label(360, N_("Kiviheitemasinad"));
    figure(250, 360, catapults);
    figure(320, 360, state.armyCatapults);
    label(380, N_("Piiramistornid"));
    figure(250, 380, towers);
    figure(320, 380, state.armySiegeTowers);
    label(400, N_("Laevad"));
    figure(320, 400, state.ships);
    label(420, N_("Linnused"));
    figure(250, 420, state.fortressCount);
}

void orderReport(const CampaignState& state) {
    showStatus("");
    openWindow(20, 320, 270, 460);
    drawText(250, 340, figureColour, 1, RightText, tr("Ordu"));
    label(360, N_("Mehi"));
    figure(250, 360, state.orderSoldiers);
    label(380, N_("Kiviheitemasinaid"));
    figure(250, 380, state.orderCatapults);
    label(400, N_("Piiramistorne"));
    figure(250, 400, state.orderSiegeTowers);
    label(420, N_("Vallutatud maakondi"));
    figure(250, 420, state.orderConquered);
}

void countyReport(CampaignState& state) {
    // A cancel only starts the choice again: this report needs a county.
    do {
        state.pickedCounty = state.armyCounty;
        // Esc gives 0, which is no county, so the loop also keeps that index from reaching the
        // tables below.
        pickCounty(state, state.pickedCounty);
    } while (state.pickedCounty == 0);
    const County& county = state.counties[state.pickedCounty];
    openWindow(20, 300, 260, 460);
    label(320, N_("Maakond:"));
    drawText(240, 318, figureColour, 2, RightText, trc("county", countyNames[state.pickedCounty]));
    label(340, N_("Kuuluvus:"));
    drawText(240, 340, figureColour, 1, RightText,
             county.owner == ownerFree ? tr("     vaba") : tr(" vallutatud"));
    label(360, N_("Sõdurid"));
    figure(240, 360, county.soldiers);
    label(380, N_("Kiviheitemasinad"));
    figure(240, 380, county.catapults);
    label(400, N_("Piiramistornid"));
    figure(240, 400, county.siegeTowers);
    label(420, county.hasFortress ? N_("Linnus on") : N_("Linnust pole"));
}

}  // namespace

void overviewMenu(CampaignState& state) {
    drawPanelItems(overviewItems(), itemCount);
    state.leaveSubmenu = 0;
    ReportWindow open = noWindow;
    runPanelMenu(overviewItems(), itemCount, state.submenuKey, state.submenuChoice, [&](uint8_t choice) {
        // The old window has to go before a report runs, since the county report lets the player
        // choose on the map it covers.
        if (open == largeWindow) closeWindow(20, 300);
        if (open == orderWindow) closeWindow(20, 320);
        open = noWindow;
        switch (choice) {
            case itemRealm:
                realmReport(state);
                open = largeWindow;
                return true;
            case itemOrder:
                orderReport(state);
                open = orderWindow;
                return true;
            case itemCounty:
                countyReport(state);
                open = largeWindow;
                return true;
            // The window is already closed by now; false ends the menu, while the reports return
            // true to keep it running.
            default:
                // "Jätkamine"
                state.leaveSubmenu = 1;
                return false;
        }
    });
}
