// SPDX-License-Identifier: GPL-3.0-or-later
#include "options/options.h"

#include <string>

#include "actions/raid.h"
#include "campaign/campaign.h"
#include "campaign/main_screen.h"
#include "options/saved_games.h"
#include "pc/graphics.h"
#include "pc/keyboard.h"
#include "ui/draw.h"
#include "ui/menu.h"
#include "ui/pointer.h"
#include "ui/status.h"
#include "ui/translation.h"

// Last: the calls game code must not make stop compiling here.
#include "pc/forbidden.h"

namespace {

// Runs the options menu and carries out its choices on the campaign passed in. Starting a new game
// and leaving both ask confirmDialog first; a new game then has redrawCampaign bring the map and
// panels in line. The menu goes on after each choice until the player continues or the campaign's
// quitRequested is set. The values start at 1 and must follow the order of the texts in
// optionsItems.
enum OptionsItem : uint8_t { itemNewGame = 1, itemSound, itemSave, itemLoad, itemQuit, itemContinue };
constexpr uint8_t itemCount = itemContinue;

MenuDef optionsItems() {
    return makeMenu(
        {N_("Uus mäng"), N_("Heli"), N_("Salvestamine"), N_("Lugemine"), N_("Väljumine"), N_("Jätkamine")});
}

// Both words are drawn each time, so the one that lost the highlight returns to colour 1.
void drawAnswers(bool yes) {
    drawText(275, 240, yes ? 14 : 1, 1, LeftText, tr("Jah"));
    drawText(345, 240, yes ? 1 : 14, 1, LeftText, tr("Ei"));
}

// Edges count as inside; the height is fixed to the row where drawAnswers puts the words.
bool within(uint16_t x, uint16_t y, int left, int right) {
    return x >= left && x <= right && y >= 240 && y <= 260;
}

// The bar clears the old date first, since the new text may be shorter.
void showDatePanel(const CampaignState& state) {
    setFillStyle(SolidFill, panelColour);
    bar(530, 320, 635, 365);
    showDate(state, 1);
}

void startNewGame(CampaignState& state) {
    if (!confirmDialog()) return;
    // Copied before newGame overwrites it: redrawCampaign needs the old army and fleet places to
    // take their markers off.
    const CampaignState old = state;
    newGame(state);
    redrawCampaign(state, old);
}

void switchSound() {
    soundOn = soundOn ? 0 : 1;
    showMessage(soundOn ? tr("Heli on sisse lülitatud") : tr("Heli on välja lülitatud"));
}

// The farewell stays on the screen until the campaign wipes it.
void leaveGame(CampaignState& state) {
    if (!confirmDialog()) return;
    showStatus("");
    openWindow(200, 200, 440, 280);
    drawText(320, 220, 14, 4, CenterText, tr("Nägemiseni !"));
    // Ends the menu too: the callback in optionsMenu answers false once this is set.
    state.quitRequested = 1;
}

}  // namespace

void optionsMenu(CampaignState& state) {
    drawPanelItems(optionsItems(), itemCount);
    uint8_t selection = 0;
    uint8_t key = 0;
    bool finished = false;
    runPanelMenu(optionsItems(), itemCount, key, selection, [&](uint8_t choice) {
        drawMenuItem(choice, menuRunningColour, layoutPanel, menuItemText(optionsItems(), choice));
        switch (choice) {
            case itemNewGame:
                startNewGame(state);
                break;
            case itemSound:
                switchSound();
                break;
            case itemSave:
                saveGame(state);
                break;
            case itemLoad:
                loadGame(state);
                break;
            case itemQuit:
                leaveGame(state);
                break;
            case itemContinue:
                finished = true;
                break;
            default:
                break;
        }
        return !finished && !state.quitRequested;
    });
}

// Starts on "Ei", so Enter alone declines. Keys and mouse are both turned into a key code, and one
// loop below acts on it.
bool confirmDialog() {
    openWindow(220, 200, 420, 280);
    drawText(320, 210, 15, 2, CenterText, tr("Kas oled kindel ?"));
    bool yes = false;
    // The left button seen down: a press moves the highlight to the side it
    // is on, and the release over the highlighted word answers.
    bool held = false;
    uint8_t key = 0;
    for (;;) {
        drawAnswers(yes);
        key = 0;
        mouseShow();
        do {
            if (keyPressed()) {
                key = readKey();
                // A first 0 announces an extended key, such as an arrow, whose scan code follows.
                if (key == 0 && keyPressed()) key = readKey();
            }
            uint16_t x = 0;
            uint16_t y = 0;
            bool left = false;
            bool right = false;
            mouseRead(x, y, left, right);
            if (left) {
                held = true;
                // Either arrow merely flips the answer, so this press at x = 290 selects "Jah".
                // With `yes` then true, holding the button there flips nothing more; a release at
                // (290, 250) gives Enter and the answer true.
                if (!yes && x < 320) key = scanCode::right;
                if (yes && x > 320) key = scanCode::left;
            } else if (held) {
                // Cleared wherever the release falls, so letting go outside the highlighted word
                // answers nothing.
                held = false;
                if (!yes && within(x, y, 320, 380)) key = keyEnter;
                if (yes && within(x, y, 270, 320)) key = keyEnter;
            }
            if (right) key = keyEsc;
        } while (!isPointerKey(key));
        // Hidden before the next drawAnswers or closeWindow draws under the pointer.
        mouseHide();
        beep(100, 1);
        if (isArrowKey(key)) yes = !yes;
        if (key == keyEnter || key == keyEsc) break;
    }
    // Esc and the right button decline whichever word is highlighted.
    if (key == keyEsc) yes = false;
    closeWindow(220, 200);
    return yes;
}

void redrawCampaign(CampaignState& state, const CampaignState& old) {
    // Old markers come off before the counties are painted, and the new ones go on after, so that
    // the paint does not cover them.
    eraseArmyMarker(old);
    if (armyAshoreAbroad(old)) eraseRaidMarker(old);
    for (int r = 1; r <= regionCount; ++r) {
        paintCounty(state, r, paintHighlight);
        // Regions past the counties have no owner to look up and take paintOrder.
        paintCounty(state, r, r <= countyCount ? state.counties[r].owner : uint8_t{paintOrder});
    }
    redrawArmyMarker(state);
    if (armyAshoreAbroad(state)) redrawRaidMarker(state);
    toggleShip(state, old.fleetPosition);
    toggleShip(state, state.fleetPosition);
    showArmy(state);
    showMoney(state);
    showDatePanel(state);
}
