// SPDX-License-Identifier: GPL-3.0-or-later
// The siege: the attackers give one order a round, the defenders answer, and a
// table of effects for each pair says what the round costs.
#include "battles/siege.h"

#include <string>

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

// Runs a siege on a working copy of the campaign's numbers. siege loads men and engines by
// attacking side, calls fightRound until over is set, then writes them back and lets an empty army
// settle the result. In a round the attack comes before the defence, because the computer's answer
// depends on it; supplies, effects, reinforcements, figures and end tests follow in that order.
// The player commands the Estonians and can pass the orders to the computer and back through
// autoMode. In the table a positive number is a loss, and a negative one in an answer softens it.
const SiegeEffect siegeEffects[5][5] = {
    // own          Tõrv          Kivid         Vesi          Tuli
    {{15, 10, 1}, {5, -4, -1}, {5, -3, -1}, {3, -2, 0}, {1, -1, 0}},  // Pealetung
    {{10, 20, 3}, {1, -1, 0}, {4, -3, -2}, {0, 0, 0}, {5, -4, -1}},   // Piiramistornid
    {{4, 20, 2}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {5, -8, -1}},       // Kiviheitemasinad
    {{10, 7, 2}, {4, -3, -1}, {5, -2, -2}, {3, -3, -1}, {0, 0, 0}},   // Rammimine
    {{5, 15, 4}, {0, 0, 0}, {0, 0, 0}, {2, -8, -3}, {0, 0, 0}},       // Süütamine
};

namespace {

enum AttackOrder : uint8_t { storm = 1, siegeTowers, catapultsOrder, ramming, settingFire, givingUp };
enum DefenceOrder : uint8_t { tarOrder = 1, stonesOrder, water, fire, surrender };

// Giving up and surrender close their lists, so their numbers double as the item counts. Both lie
// outside the table of effects.
constexpr uint8_t attackCount = givingUp;
constexpr uint8_t defenceCount = surrender;

constexpr uint8_t label = 15;
constexpr uint8_t figure = 10;

constexpr int left = 170, top = 110, right = 470, bottom = 370;

// attack and defence keep the previous round's orders until new ones are given: they tell which
// item to unmark, and a round that ends early still reads the old defence.
struct Siege {
    uint8_t side;
    uint16_t attackers;
    uint16_t defenders;
    uint16_t towers;
    uint16_t catapults;
    uint8_t tar;
    uint8_t stones;
    uint8_t fortressLeft;
    uint8_t siegeTime;
    uint8_t attack;
    uint8_t defence;
    bool over;
    bool autoMode;
    uint32_t handOverPress;  // the right button's press count when autoMode began
};

MenuDef attackList() {
    return makeMenu({N_("Pealetung"), N_("Piiramistornid"), N_("Kiviheitemasinad"), N_("Rammimine"),
                     N_("Süütamine"), N_("Loobumine")});
}

MenuDef defenceList() {
    return makeMenu({N_("Tõrv"), N_("Kivid"), N_("Vesi"), N_("Tuli"), N_("Alistumine")});
}

void drawAttack(uint8_t colour, uint8_t attack) {
    drawMenuItem(attack, colour, layoutAttackOrders, menuItemText(attackList(), attack));
}

void drawDefence(uint8_t colour, uint8_t defence) {
    drawMenuItem(defence, colour, layoutDefenceOrders, menuItemText(defenceList(), defence));
}

void drawLabel(int x, int y, const char* utf8) {
    drawText(x, y, label, 1, LeftText, tr(utf8));
}

void showFigure(int bandX, int y, int width, int textX, uint8_t justify, const std::string& text) {
    // Cleared first, so that a shorter number leaves no digits of a longer one behind.
    clearTextRow(bandX, y, width, 1, windowColour);
    drawText(textX, y, figure, 1, justify, text);
}

void showSiegeNumbers(const Siege& s) {
    showFigure(410, 180, 40, 450, RightText, intToText(s.tar));
    showFigure(410, 200, 40, 450, RightText, intToText(s.stones));
    showFigure(325, 200, 35, 325, LeftText, intToText(s.towers));
    showFigure(325, 220, 35, 325, LeftText, intToText(s.catapults));
    showFigure(250, 300, 75, 250, LeftText, intToText(s.attackers));
    showFigure(385, 300, 75, 385, LeftText, intToText(s.defenders));
    showFigure(310, 325, 60, 310, LeftText, intToText(s.fortressLeft) + " %");
    showFigure(425, 325, 30, 425, LeftText, intToText(s.siegeTime));
}

void drawSiegeWindow() {
    openWindow(left, top, right, bottom);
    drawText(320, 125, figure, 3, CenterText, tr("Linnuse Piiramine"));
    drawLabel(190, 160, N_("Ründajad:"));
    drawLabel(365, 160, N_("Kaitsjad:"));
    for (uint8_t i = 1; i <= attackCount; ++i) drawAttack(menuPlainColour, i);
    for (uint8_t i = 1; i <= defenceCount; ++i) drawDefence(menuPlainColour, i);
    drawLabel(200, 300, N_("Mehi:"));
    drawLabel(335, 300, N_("Mehi:"));
    drawLabel(190, 325, N_("Linnusest alles"));
    drawLabel(380, 325, N_("Aeg:"));
}

bool attackVoid(const Siege& s, uint8_t attack) {
    // Only orders that use up engines can be void. Storm, ramming and setting fire never are,
    // which lets the computer's redraws come to an end.
    return (attack == siegeTowers && s.towers == 0) || (attack == catapultsOrder && s.catapults == 0);
}

bool defenceVoid(const Siege& s, uint8_t defence) {
    return (defence == tarOrder && s.tar == 0) || (defence == stonesOrder && s.stones == 0);
}

uint8_t computerAttack() {
    // Draws 1..5 and so never givingUp; the Order breaks off through the test in orderGivesAttack
    // instead.
    return static_cast<uint8_t>(randomBelow(5) + 1);
}

uint8_t computerDefence(uint8_t attack) {
    // Each case can yield water or fire, which use no supplies, so redrawing a void answer ends
    // even with tar and stones gone. Surrender is never drawn.
    switch (attack) {
        case storm:
            return static_cast<uint8_t>(randomBelow(4) + 1);
        case siegeTowers:
        case catapultsOrder:
            return randomBelow(2) == 0 ? stonesOrder : fire;
        case ramming:
            return static_cast<uint8_t>(randomBelow(3) + 1);
        case settingFire:
        default:
            return randomBelow(5) == 1 ? stonesOrder : water;
    }
}

// The Order's attackers; they may lose heart at any draw, a void one too.
void orderGivesAttack(Siege& s, CampaignState& state) {
    drawAttack(menuPlainColour, s.attack);
    for (;;) {
        s.attack = computerAttack();
        const bool isVoid = attackVoid(s, s.attack);
        // Whole division: against 100 attackers without engines, 403 defenders are not yet too
        // many (100), but 404 are (101).
        const bool outnumbered = s.towers == 0 && s.catapults == 0 && s.defenders / 4 > s.attackers;
        if (outnumbered || randomBelow(90) == 1) {
            showMessage(tr("Ründajad loobusid !"));
            s.over = true;
            state.battleResult = 0;
            return;
        }
        if (!isVoid) return;
    }
}

// The press of the right button that hands the orders over, still held in
// the computer's next round, is not one that takes them back.
void handOver(Siege& s) {
    s.autoMode = true;
    s.handOverPress = mouseRightPresses();
}

void playerGivesAttack(Siege& s) {
    if (s.autoMode) {
        drawAttack(menuPlainColour, s.attack);
        do {
            s.attack = computerAttack();
        } while (attackVoid(s, s.attack));
        // Read after the draw: the computer's order stands for this round, and the player chooses
        // again from the next.
        if (keyPressed() && readKey() == keyEsc) s.autoMode = false;
        return;
    }
    for (;;) {
        uint8_t key = 0;
        runMenu(190, 350, 180, attackCount, layoutAttackOrders, attackList(), key, s.attack);
        // Esc hands the siege to the computer from the next round; the order
        // under the highlight still stands for this one.
        if (key == keyEsc) handOver(s);
        // Refused after Esc as well: autoMode is already on, but the menu opens again until an
        // order that can be carried out is given.
        if (s.attack == siegeTowers && s.towers == 0) {
            showMessage(tr("Piiramistornid on otsas !"));
            continue;
        }
        if (s.attack == catapultsOrder && s.catapults == 0) {
            showMessage(tr("Kiviheitemasinad on otsas !"));
            continue;
        }
        return;
    }
}

void playerGivesDefence(Siege& s, CampaignState& state) {
    if (s.autoMode) {
        drawDefence(menuPlainColour, s.defence);
        do {
            s.defence = computerDefence(s.attack);
        } while (defenceVoid(s, s.defence));
        uint16_t x = 0;
        uint16_t y = 0;
        bool leftDown = false;
        bool rightDown = false;
        mouseRead(x, y, leftDown, rightDown);
        if (rightDown && mouseRightPresses() != s.handOverPress) s.autoMode = false;
        if (keyPressed() && readKey() == keyEsc) s.autoMode = false;
    } else {
        for (;;) {
            uint8_t key = 0;
            runMenu(365, 450, 180, defenceCount, layoutDefenceOrders, defenceList(), key, s.defence);
            if (key == keyEsc) handOver(s);
            if (s.defence == tarOrder && s.tar == 0) {
                showMessage(tr("Tõrv on otsas !"));
                continue;
            }
            if (s.defence == stonesOrder && s.stones == 0) {
                showMessage(tr("Kivid on otsas !"));
                continue;
            }
            break;
        }
    }
    drawDefence(menuRunningColour, s.defence);
    // The player defends only when the Order attacks, so a surrender is the Order's victory.
    if (s.defence == surrender) {
        s.over = true;
        state.battleResult = 1;
    }
}

// The Order's defenders; a fortress nearly down with a strong garrison left
// gives itself up rather than be stormed.
void orderGivesDefence(Siege& s, CampaignState& state) {
    drawDefence(menuPlainColour, s.defence);
    for (;;) {
        s.defence = computerDefence(s.attack);
        const bool isVoid = defenceVoid(s, s.defence);
        // Tested at every draw, a void one too. The siege ends here, but the drawn defence still
        // counts in this round's supplies and effects.
        if (s.fortressLeft < 7 && s.defenders > 100) {
            showMessage(tr("Sakslased alistusid !"));
            s.over = true;
            state.battleResult = 0;
            break;
        }
        if (!isVoid) break;
    }
    drawDefence(menuRunningColour, s.defence);
}

void useSupplies(Siege& s) {
    // The tests against zero matter: a computer side that gives up on a void draw leaves that
    // order standing, and the unsigned count would wrap. A use takes one engine, or two units of
    // tar or stones, so 100 units last 50 rounds.
    if (s.attack == siegeTowers && s.towers > 0) --s.towers;
    if (s.attack == catapultsOrder && s.catapults > 0) --s.catapults;
    if (s.defence == tarOrder && s.tar > 0) s.tar = static_cast<uint8_t>(s.tar > 2 ? s.tar - 2 : 0);
    if (s.defence == stonesOrder && s.stones > 0)
        s.stones = static_cast<uint8_t>(s.stones > 2 ? s.stones - 2 : 0);
    s.siegeTime = static_cast<uint8_t>(s.siegeTime + 1);
}

uint16_t lose(uint16_t count, int8_t loss) {
    // 12 men facing a loss of 20 become 0. The comparison is made in int, so a negative loss
    // passes it and adds men.
    if (loss > count) return 0;
    return clampCount(int32_t{count} - loss);
}

void applyEffects(Siege& s) {
    // Storm answered with tar costs 15 + 5 = 20 attackers, 10 - 4 = 6 defenders and 1 - 1 = 0
    // percent of the fortress.
    const SiegeEffect e = siegePairEffect(s.attack, s.defence);
    s.attackers = lose(s.attackers, e.attackers);
    s.defenders = lose(s.defenders, e.defenders);
    s.fortressLeft = e.fortress > s.fortressLeft ? 0 : static_cast<uint8_t>(s.fortressLeft - e.fortress);
}

void relief(Siege& s) {
    if (randomBelow(70) != 1) return;
    showMessage(tr("Sakslastele tuli abiväge"));
    // Brings 100 to 599 men.
    s.attackers = clampCount(int32_t{s.attackers} + 100 + static_cast<int32_t>(randomBelow(500)));
}

void endTests(Siege& s, CampaignState& state) {
    // An empty side only ends the siege here; siege takes the result from the counts afterwards.
    if (s.attackers == 0) {
        showMessage(tr("Ründajad said otsa !"));
        s.over = true;
    }
    if (s.defenders == 0) {
        showMessage(tr("Kaitsjad said otsa !"));
        s.over = true;
    }
    if (s.fortressLeft == 0) {
        showMessage(tr("Linnus on vallutatud !"));
        s.over = true;
        // The side codes equal the result codes, 0 for the Estonians and 1 for the Order, so a
        // fallen fortress goes to the attacker.
        state.battleResult = s.side;
    }
}

void fightRound(Siege& s, CampaignState& state) {
    if (s.side == orderAttacks) {
        orderGivesAttack(s, state);
    } else {
        playerGivesAttack(s);
    }
    drawAttack(menuRunningColour, s.attack);
    // Only the player's menu offers this order, and the player attacks as the Estonians, so the
    // Order wins.
    if (s.attack == givingUp) {
        s.over = true;
        state.battleResult = 1;
    }
    // The player's giving up or surrender ends the siege without a fight: the
    // round counts its time and its supplies but costs nothing.
    const bool yielded = s.attack == givingUp;
    bool surrendered = false;
    // When the Order breaks off, no defence is asked for, yet supplies and effects are settled
    // with the defence of the round before.
    if (!s.over) {
        if (s.side == orderAttacks) {
            playerGivesDefence(s, state);
            surrendered = s.defence == surrender;
        } else {
            orderGivesDefence(s, state);
        }
    }
    useSupplies(s);
    if (!yielded && !surrendered) applyEffects(s);
    // Comes before the end tests, so reinforcements can save an Order force that this round wiped
    // out.
    if (s.side == orderAttacks) relief(s);
    showSiegeNumbers(s);
    endTests(s, state);
}

}  // namespace

SiegeEffect siegePairEffect(uint8_t attack, uint8_t defence) {
    if (attack < 1 || attack > 5) return {0, 0, 0};
    const SiegeEffect& own = siegeEffects[attack - 1][0];
    if (defence < 1 || defence > 4) return own;
    const SiegeEffect& answer = siegeEffects[attack - 1][defence];
    return {static_cast<int8_t>(own.attackers + answer.attackers),
            static_cast<int8_t>(own.defenders + answer.defenders),
            static_cast<int8_t>(own.fortress + answer.fortress)};
}

void siege(CampaignState& state, uint8_t attackerSide) {
    drawSiegeWindow();
    Siege s{};
    // Any value other than orderAttacks counts as the Estonians attacking.
    s.side = attackerSide == orderAttacks ? orderAttacks : estoniansAttack;
    if (s.side == orderAttacks) {
        s.attackers = state.orderSoldiers;
        s.towers = state.orderSiegeTowers;
        s.catapults = state.orderCatapults;
        s.defenders = state.battleEstonians;
    } else {
        s.attackers = state.battleEstonians;
        s.towers = state.armySiegeTowers;
        s.catapults = state.armyCatapults;
        s.defenders = state.orderSoldiers;
    }
    s.tar = 100;
    s.stones = 100;
    s.fortressLeft = 100;
    s.siegeTime = 0;
    showSiegeNumbers(s);
    // Must be valid items from the start, because a computer side unmarks its previous order even
    // in the first round.
    s.attack = 1;
    s.defence = 1;
    s.over = false;
    s.autoMode = false;

    while (!s.over) fightRound(s, state);

    // Only the attacker's engines go back; the defender's took no part and stay as they were.
    if (s.side == orderAttacks) {
        state.orderSiegeTowers = s.towers;
        state.orderCatapults = s.catapults;
        state.orderSoldiers = s.attackers;
        state.battleEstonians = s.defenders;
    } else {
        state.armySiegeTowers = s.towers;
        state.armyCatapults = s.catapults;
        state.battleEstonians = s.attackers;
        state.orderSoldiers = s.defenders;
    }
    // Whoever has no men left has lost; with both gone the Estonians hold the field.
    if (state.battleEstonians == 0) state.battleResult = 1;
    // The counts overrule what the rounds decided: attackers who bring the fortress to 0 but lose
    // their last man in the same round have lost if defenders remain.
    if (state.orderSoldiers == 0) state.battleResult = 0;
    closeWindow(left, top);
}
