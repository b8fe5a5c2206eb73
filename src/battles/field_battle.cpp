// SPDX-License-Identifier: GPL-3.0-or-later
#include "battles/field_battle.h"

#include <algorithm>

#include "assets/title_intro.h"
#include "pc/clock.h"
#include "pc/graphics.h"
#include "pc/keyboard.h"
#include "pc/random.h"
#include "ui/draw.h"
#include "ui/menu.h"
#include "ui/pointer.h"
#include "ui/status.h"
#include "ui/translation.h"

// Last: the calls game code must not make stop compiling here.
#include "pc/forbidden.h"

// Plays a battle as half-second rounds, each built on one random number that picks the picture and
// both sides' losses. fieldBattle draws the window, sets battleResult to 2 and calls fightRound
// until it is 0 or 1. A round shows picture and counts, polls keyboard and mouse, then takes the
// losses and moves the front. List and front steer each other: a choice sets the direction, a turn
// of the front sets the choice.
const uint8_t heavyLoss[6] = {0, 10, 8, 6, 4, 2};
const uint8_t lightLoss[6] = {0, 1, 2, 3, 4, 5};

namespace {

constexpr int windowLeft = 140, windowTop = 140;
constexpr int estonianX = 185, orderX = 355, countY = 280;
constexpr int pictureX = 170, pictureY = 192;
constexpr int frontStart = 60, frontEnd = 125;
constexpr uint32_t roundHundredths = 50;
constexpr uint32_t dayHundredths = 24u * 3600 * 100;

MenuDef battleMenu() {
    return makeMenu({N_("Taganemine"), N_("Rünnak"), N_("Alistumine")});
}

void drawChoice(uint8_t choice, uint8_t colour) {
    drawMenuItem(choice, colour, layoutBattle, menuItemText(battleMenu(), choice));
}

// At an end of the arena the player cannot steer the front further out; the
// forced turn there has already set the direction.
void applyDirectionRule(BattleFront& front) {
    // Item 3 matches neither test, so resting on it leaves the front moving as it was.
    if (front.battleChoice == 1 && front.frontPos > 0) front.frontDir = -1;
    if (front.battleChoice == 2 && front.frontPos < frontEnd) front.frontDir = +1;
}

// Up and down go round the three items; left and right move only between 1 and 2. Any other key
// keeps the choice, so it stays within 1..3.
uint8_t choiceAfterKey(uint8_t choice, uint8_t key) {
    switch (key) {
        case scanCode::up:
            return choice == 1 ? 3 : static_cast<uint8_t>(choice - 1);
        case scanCode::down:
            return choice == 3 ? 1 : static_cast<uint8_t>(choice + 1);
        case scanCode::left:
            return choice == 2 ? 1 : choice;
        case scanCode::right:
            return choice == 1 ? 2 : choice;
        default:
            return choice;
    }
}

uint32_t hundredthsOfDay(const TimeOfDay& t) {
    return ((t.hour * 60u + t.minute) * 60u + t.second) * 100u + t.hundredths;
}

// Counted on the whole time of day, so a round also ends when the seconds or
// even midnight have rolled over since it began.
uint32_t hundredthsSince(uint32_t start) {
    // Adding a day before subtracting keeps the unsigned value from wrapping: from 23:59:59.90
    // (8639990) to 00:00:00.20 (20) gives 30.
    return (hundredthsOfDay(getTime()) + dayHundredths - start) % dayHundredths;
}

void waitRound(CampaignState& state, BattleFront& front) {
    const uint32_t start = hundredthsOfDay(getTime());
    uint32_t passed = 0;
    do {
        uint16_t x = 0;
        uint16_t y = 0;
        bool left = false;
        bool right = false;
        mouseRead(x, y, left, right);
        if (keyPressed()) {
            // An extended key leaves its scan code waiting behind the 0.
            uint8_t key = readKey();
            if (keyPressed()) key = readKey();
            // The round still runs to its end, losses included: the result is looked at only after
            // fightRound returns.
            if (key == keyEnter && front.battleChoice == 3) state.battleResult = 1;
            highlightBattleChoice(front, choiceAfterKey(front.battleChoice, key));
            applyDirectionRule(front);
        }
        // Held, not clicked: the button acts on every poll while it is down.
        if (left && x >= 220 && x <= 320 && y >= 250 && y <= 308) {
            // Rows are 20 pixels high: y 269 gives 1, 270 gives 2, and 290 to 308 give 3, the same
            // span that surrenders below.
            highlightBattleChoice(front, static_cast<uint8_t>((y - 250) / 20 + 1));
            applyDirectionRule(front);
            if (y >= 290) state.battleResult = 1;
        }
        passed = hundredthsSince(start);
        if (passed < roundHundredths) clockQuietFor(roundHundredths - passed);
    } while (passed < roundHundredths);
}

// A side pays a loss in full or not at all.
void takeLoss(uint16_t& count, uint8_t loss) {
    // With 3 men left a loss of 10 takes nobody, so the unsigned count cannot wrap.
    if (loss <= count) count = static_cast<uint16_t>(count - loss);
}

void redrawCount(int x, uint16_t shown, uint16_t count) {
    // Erases by writing the old number again in the window's colour, so shown must be exactly what
    // stands on the screen.
    drawText(x, countY, windowColour, 1, CenterText, intToText(shown));
    drawText(x, countY, 15, keepSetting, keepSetting, intToText(count));
}

}  // namespace

void highlightBattleChoice(BattleFront& front, uint8_t choice) {
    if (choice == front.battleChoice) return;
    mouseHide();
    drawChoice(front.battleChoice, menuPlainColour);
    front.battleChoice = choice;
    drawChoice(front.battleChoice, menuHighlightColour);
    mouseShow();
}

void fightRound(CampaignState& state, BattleFront& front) {
    const auto k = static_cast<uint8_t>(randomBelow(5) + 1);

    mouseHide();
    if (!fightPictures[k].empty())
        putImage(front.frontPos + pictureX, pictureY, fightPictures[k].data(), CopyPut);
    if (front.frontDir == +1) {
        // An advance uncovers the picture's former left column: at frontPos 61 it starts at x 231
        // and the line blackens 230.
        setColor(0);
        line(front.frontPos + pictureX - 1, 195, front.frontPos + pictureX - 1, 244);
    }
    redrawCount(estonianX, front.shownEstonians, state.battleEstonians);
    redrawCount(orderX, front.shownOrder, state.orderSoldiers);
    mouseShow();

    waitRound(state, front);

    // Remembered before the losses, since the next round has to erase the numbers now on the
    // screen.
    front.shownEstonians = state.battleEstonians;
    front.shownOrder = state.orderSoldiers;

    if (front.frontDir == +1) {
        // At k = 1 the advance costs 10 men against 1; at k = 5 it costs 2 against 5.
        takeLoss(state.battleEstonians, heavyLoss[k]);
        takeLoss(state.orderSoldiers, lightLoss[k]);
    } else {
        takeLoss(state.battleEstonians, lightLoss[k]);
        takeLoss(state.orderSoldiers, heavyLoss[k]);
    }

    const int pos = std::clamp(front.frontPos + front.frontDir, 0, frontEnd);
    front.frontPos = static_cast<int8_t>(pos);
    // At either end the turn is forced and no random number is drawn; elsewhere one round in
    // twenty turns by itself.
    const bool turns = pos <= 0 || pos >= frontEnd || randomBelow(20) == 4;
    if (turns) {
        front.frontDir = static_cast<int8_t>(-front.frontDir);
        // A turn overrides the player's choice, item 3 included, so the list shows the new
        // direction.
        highlightBattleChoice(front, front.frontDir == -1 ? 1 : 2);
    }

    if (state.orderSoldiers <= 1) state.battleResult = 0;
    // Tested second, so the Order wins when both sides are down to one man or none.
    if (state.battleEstonians <= 1) state.battleResult = 1;
}

void fieldBattle(CampaignState& state) {
    openWindow(windowLeft, windowTop, 400, 325);
    drawText(270, 145, 15, 3, CenterText, tr("Välilahing"));
    drawRoundFrame(165, 188, 375, 245, 14, 0);
    setFillStyle(SolidFill, 0);
    floodFill(180, 195, 14);
    drawText(estonianX, 255, 1, 1, CenterText, tr("Eesti:"));
    drawText(orderX, 255, keepSetting, keepSetting, keepSetting, tr("Ordu:"));
    drawText(estonianX, countY, 15, keepSetting, keepSetting, intToText(state.battleEstonians));
    drawText(orderX, countY, keepSetting, keepSetting, keepSetting, intToText(state.orderSoldiers));
    for (uint8_t i = 1; i <= 3; ++i) drawChoice(i, menuPlainColour);

    state.battleResult = 2;
    // Direction -1 agrees with item 1, and the shown counts are those just drawn, so the first
    // round erases them correctly.
    BattleFront front{frontStart, -1, 1, state.battleEstonians, state.orderSoldiers};
    drawChoice(1, menuHighlightColour);
    mouseShow();

    while (state.battleResult == 2) fightRound(state, front);

    mouseHide();
    closeWindow(windowLeft, windowTop);
}
