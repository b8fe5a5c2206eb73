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
#include "options/options.h"
#include "platform/cp437.h"
#include "platform/graphics.h"
#include "platform/platform.h"
#include "platform/random.h"
#include "ui/draw.h"
#include "ui/menu.h"
#include "ui/status.h"

// Last: the calls game code must not make stop compiling here.
#include "platform/forbidden.h"

namespace {

constexpr uint8_t panelColour = 7;
constexpr int dateX = 580;
constexpr int yearY = 320;
constexpr int monthY = 340;

constexpr uint8_t menuItemCount = 6;
constexpr uint8_t itemTransfer = 1;
constexpr uint8_t itemMovements = 2;
constexpr uint8_t itemBuying = 3;
constexpr uint8_t itemOverview = 4;
constexpr uint8_t itemPass = 5;
constexpr uint8_t itemOptions = 6;

const MenuDef& mainMenuItems() {
    static const MenuDef items =
        makeMenu({"Ülekanne", "Liikumised", "Ostmine", "Vaatamine", "Pass", "Valikud"});
    return items;
}

// The campaign the `state` script command reports on; set while one runs.
const CampaignState* runningState = nullptr;

std::string reportRunningState() {
    return runningState ? campaignStateJson(*runningState) : std::string("{}");
}

void drawMainMenu() {
    for (uint8_t i = 1; i <= menuItemCount; ++i) {
        drawMenuItem(i, 1, 0, menuItemText(mainMenuItems(), i));
    }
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

// The player's phase: the main menu until the month is over or the player leaves.
void playerPhase(CampaignState& state) {
    showDate(state, 1);
    payIncome(state);
    showMoney(state);
    showArmy(state);
    drawMainMenu();
    state.monthOver = 0;
    uint8_t menuChoice = 1;
    uint8_t key = 0;
    for (;;) {
        runMenu(530, 630, 150, menuItemCount, 0, mainMenuItems(), key, menuChoice);
        clearMenu(menuItemCount, 0);
        dispatch(state, menuChoice);
        if (state.quitRequested || state.monthOver) break;
        drawMainMenu();
    }
    clearMenu(menuItemCount, 0);
}

}  // namespace

void showDate(const CampaignState& state, uint8_t colour) {
    drawText(dateX, yearY, colour, 1, CenterText, intToText(state.year));
    drawText(dateX, monthY, colour, 1, CenterText, cp437(monthName(state.month)));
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
    } while (state.money < target && state.money < 32767);
}

void harvest(CampaignState& state, uint16_t r) {
    if (r > 400) showMessage(cp437("Erakordne viljasaak !"));
    if (r < 100) showMessage(cp437("Ikaldus !"));
    state.money = clampMoney(int32_t{state.money} + r);
    showMoney(state);
}

void plague(CampaignState& state) {
    showMessage(cp437("Maad on tabanud katk !"));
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
    const uint32_t places = uint32_t{state.ships} * 30;
    if (state.armyOnShips && places < state.armySoldiers) {
        // The men who no longer have a place drown.
        state.armySoldiers = static_cast<uint16_t>(places);
        showArmy(state);
    }
    if (k == 1) {
        showMessage(cp437("Tormi ajal hukkus üks laev !"));
    } else {
        showMessage(cp437("Tormi ajal hukkus ") + intToText(k) + cp437(" laeva !"));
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
    if (state.month == 8) harvest(state, static_cast<uint16_t>(randomBelow(500)));
    state.income = static_cast<int16_t>(randomBelow(150));
    if (randomBelow(100) == 13) plague(state);
    recruit(state);
    const uint32_t weather = randomBelow(100);
    if (weather >= 1 && weather <= 10) storm(state, static_cast<uint16_t>(randomBelow(3) + 1));
    orderTurn(state);
    advanceCalendar(state);
}

void startCampaignScreen(CampaignState& state) {
    newGame(state);
    for (int c = 1; c <= countyCount; ++c) paintCounty(state, c, state.counties[c].owner);
    redrawArmyMarker(state);
    toggleShip(state, state.fleetPosition);
}

void playMonth(CampaignState& state) {
    playerPhase(state);
    if (!state.quitRequested) endMonth(state);
}

void playCampaign(CampaignState& state) {
    runningState = &state;
    setStateReporter(reportRunningState);
    try {
        startCampaignScreen(state);
        while (!state.quitRequested) playMonth(state);
        wipeScreen();
    } catch (...) {
        // The window was closed or the script ran out: the state is going away.
        runningState = nullptr;
        setStateReporter(nullptr);
        throw;
    }
    runningState = nullptr;
    setStateReporter(nullptr);
}

void runCampaign() {
    CampaignState state{};
    playCampaign(state);
}
