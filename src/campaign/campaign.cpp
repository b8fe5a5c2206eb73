// SPDX-License-Identifier: GPL-3.0-or-later
#include "campaign/campaign.h"

#include <string>

#include "actions/buying.h"
#include "actions/movements.h"
#include "actions/raid.h"
#include "actions/transfer.h"
#include "assets/title_intro.h"
#include "campaign/main_screen.h"
#include "campaign/order_turn.h"
#include "campaign/overview.h"
#include "campaign/state_json.h"
#include "options/autosave.h"
#include "options/options.h"
#include "pc/graphics.h"
#include "pc/machine.h"
#include "pc/random.h"
#include "pc/trace.h"
#include "ui/draw.h"
#include "ui/menu.h"
#include "ui/status.h"
#include "ui/translation.h"

// Last: the calls game code must not make stop compiling here.
#include "pc/forbidden.h"

namespace {

constexpr int dateX = 580;
constexpr int yearY = 320;
constexpr int monthY = 340;

enum MainItem : uint8_t { itemTransfer = 1, itemMovements, itemBuying, itemOverview, itemPass, itemOptions };
constexpr uint8_t menuItemCount = itemOptions;

MenuDef mainMenuItems() {
    return makeMenu(
        {N_("Ülekanne"), N_("Liikumised"), N_("Ostmine"), N_("Vaatamine"), N_("Pass"), N_("Valikud")});
}

// The last moment at which the campaign stood whole: the start of a month, or
// the main menu between two actions. A window closed in the middle of an
// action or of the month's end writes this, not a battle half fought.
struct ResumePoint {
    CampaignState state;
    AutosavePoint point;
    // Something was played since the autosave was last written; a window
    // closed before that keeps the file, whatever campaign it holds.
    bool unsaved;
};
ResumePoint resumePoint{};

void markResumePoint(const CampaignState& state, AutosavePoint point) {
    resumePoint.state = state;
    resumePoint.point = point;
}

void dispatch(CampaignState& state, uint8_t choice) {
    switch (choice) {
        case itemTransfer:
            // Only while the army stands in a county, not on a foreign shore.
            if (isCounty(state.armyCounty)) transferTroops(state);
            break;
        case itemMovements:
            movementsMenu(state);
            break;
        case itemBuying:
            buyMenu(state);
            break;
        case itemOverview:
            overviewMenu(state);
            break;
        case itemPass:
            state.monthOver = 1;
            break;
        case itemOptions:
            optionsMenu(state);
            break;
        default:
            break;
    }
}

// The player's phase: the main menu until the month is over or the player
// leaves. A month continued from the autosave has had its income already.
void playerPhase(CampaignState& state, AutosavePoint from) {
    showDate(state, 1);
    if (from == monthStart) payIncome(state);
    showMoney(state);
    showArmy(state);
    drawPanelItems(mainMenuItems(), menuItemCount);
    state.monthOver = 0;
    uint8_t menuChoice = 0;
    uint8_t key = 0;
    markResumePoint(state, incomePaid);
    // Every action has the panel to itself.
    runPanelMenu(mainMenuItems(), menuItemCount, key, menuChoice, [&](uint8_t choice) {
        clearMenu(menuItemCount, layoutPanel);
        dispatch(state, choice);
        resumePoint.unsaved = true;
        if (state.quitRequested || state.monthOver) return false;
        drawPanelItems(mainMenuItems(), menuItemCount);
        markResumePoint(state, incomePaid);
        return true;
    });
}

void autosaveMonthStart(const CampaignState& state) {
    markResumePoint(state, monthStart);
    resumePoint.unsaved = !writeAutosave(state, monthStart);
}

// The campaign on the screen: a new game, or the autosaved one when asked
// for and there is one.
AutosavePoint startCampaign(CampaignState& state, bool continueAutosave) {
    newGame(state);
    AutosavePoint from = monthStart;
    if (continueAutosave && !readAutosave(state, from)) newGame(state);
    drawCampaignScreen(state);
    markResumePoint(state, from);
    resumePoint.unsaved = false;
    return from;
}

void playAndAutosave(CampaignState& state, bool continueAutosave) {
    AutosavePoint from = startCampaign(state, continueAutosave);
    while (!state.quitRequested) {
        playerPhase(state, from);
        from = monthStart;
        if (state.quitRequested) break;
        endMonth(state);
        autosaveMonthStart(state);
    }
    wipeScreen();
}

}  // namespace

std::string monthText(uint8_t month) {
    return month >= 1 && month <= 12 ? trc("month", monthNames[month]) : "?";
}

void showDate(const CampaignState& state, uint8_t colour) {
    drawText(dateX, yearY, colour, 1, CenterText, intToText(state.year));
    drawText(dateX, monthY, colour, 1, CenterText, monthText(state.month));
}

void payIncome(CampaignState& state) {
    // Counted up in steps of five; the target is formed wide, and a full
    // treasury ends the count instead of wrapping.
    const int32_t target = int32_t{state.money} + state.income;
    do {
        beep(7000, 3);
        beep(10000, 10);
        beep(8000, 6);
        state.money = clampMoney(int32_t{state.money} + 5);
        showMoney(state);
    } while (state.money < target && state.money < moneyMax);
}

void harvest(CampaignState& state, uint16_t r) {
    if (r > 400) showMessage(tr("Erakordne viljasaak !"));
    if (r < 100) showMessage(tr("Ikaldus !"));
    state.money = clampMoney(int32_t{state.money} + r);
    showMoney(state);
}

void plague(CampaignState& state) {
    showMessage(tr("Maad on tabanud katk !"));
    state.armySoldiers = static_cast<uint16_t>(randomBelow(state.armySoldiers));
    for (int c = 1; c <= countyCount; ++c) {
        County& county = state.counties[c];
        county.soldiers = static_cast<uint16_t>(randomBelow(county.soldiers));
    }
    state.orderSoldiers = static_cast<uint16_t>(randomBelow(state.orderSoldiers));
    showArmy(state);
}

void recruit(CampaignState& state) {
    for (int c = 1; c <= countyCount; ++c) {
        County& county = state.counties[c];
        county.soldiers = clampCount(int32_t{county.soldiers} + static_cast<int32_t>(randomBelow(20)));
    }
}

void storm(CampaignState& state, uint16_t k) {
    if (k > state.ships) k = state.ships;
    state.ships = static_cast<uint16_t>(state.ships - k);
    const uint32_t places = menPerShip * state.ships;
    if (state.armyOnShips && places < state.armySoldiers) {
        // The men who no longer have a place drown.
        state.armySoldiers = static_cast<uint16_t>(places);
        showArmy(state);
    }
    if (k == 1) {
        showMessage(tr("Tormi ajal hukkus üks laev !"));
    } else {
        showMessage(fillIn(tr("Tormi ajal hukkus %d laeva !"), {intToText(k)}));
    }
}

void advanceCalendar(CampaignState& state) {
    showDate(state, panelColour);
    if (state.month == 12) {
        state.month = 1;
        state.year = static_cast<uint16_t>(state.year + 1);
        // The outer lands grow back their loot; an army standing on one of
        // their shores must not be painted over.
        const bool ashore = armyAshoreAbroad(state);
        if (ashore) eraseRaidMarker(state);
        for (int region = 15; region <= 17; ++region) {
            paintCounty(state, region, paintHighlight);
            paintCounty(state, region, paintOrder);
        }
        if (ashore) redrawRaidMarker(state);
    } else {
        state.month = static_cast<uint8_t>(state.month + 1);
    }
}

void endMonth(CampaignState& state) {
    traceMonthEnd(state.year, state.month);
    if (state.month == 8) harvest(state, static_cast<uint16_t>(randomBelow(500)));
    state.income = static_cast<int16_t>(randomBelow(150));
    if (randomBelow(100) == 13) plague(state);
    recruit(state);
    const uint32_t weather = randomBelow(100);
    if (weather >= 1 && weather <= 10) storm(state, static_cast<uint16_t>(randomBelow(3) + 1));
    orderTurn(state);
    advanceCalendar(state);
}

void drawCampaignScreen(const CampaignState& state) {
    for (int c = 1; c <= countyCount; ++c) paintCounty(state, c, state.counties[c].owner);
    redrawArmyMarker(state);
    toggleShip(state, state.fleetPosition);
}

void startCampaignScreen(CampaignState& state) {
    newGame(state);
    drawCampaignScreen(state);
}

void playMonth(CampaignState& state) {
    playerPhase(state, monthStart);
    if (!state.quitRequested) endMonth(state);
}

void autosaveWhenLeaving(int exitCode) {
    // The window was closed (or the script ran out): keep what was played. A
    // failed script check is no player's leaving.
    if (exitCode == 0 && resumePoint.unsaved) writeAutosave(resumePoint.state, resumePoint.point);
    resumePoint.unsaved = false;
}

void playCampaign(CampaignState& state, bool continueAutosave) {
    // The `state` script command reports on this campaign while it runs. When
    // the run ends from outside, stopping the platform drops the reporter.
    setStateReporter([&state] { return campaignStateJson(state); });
    playAndAutosave(state, continueAutosave);
    setStateReporter(nullptr);
}

void runCampaign(bool continueAutosave) {
    CampaignState state{};
    playCampaign(state, continueAutosave);
}
