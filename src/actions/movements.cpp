// SPDX-License-Identifier: GPL-3.0-or-later
#include "actions/movements.h"

#include <string>

#include "actions/fleet.h"
#include "actions/raid.h"
#include "battles/field_battle.h"
#include "battles/siege.h"
#include "campaign/main_screen.h"
#include "campaign/pick_county.h"
#include "ui/menu.h"
#include "ui/status.h"
#include "ui/translation.h"

// Last: the calls game code must not make stop compiling here.
#include "pc/forbidden.h"

namespace {

// Runs the movements menu and carries out its march and liberation, handing raids and voyages on
// to their own code. A chosen row goes from runPanelMenu through actOnMovement to its handler, and
// the handlers answer through state.leaveSubmenu, which closes the menu once it is set. What the
// army may do depends on armyOnShips and armyCounty, which the fleet changes too. A liberation
// passes its men to the battle in battleEstonians, then settles county, army and map by
// battleResult.
enum MovementItem : uint8_t { itemMarch = 1, itemLiberate, itemRaid, itemFleet, itemContinue };
static_assert(itemContinue == movementItemCount);

// The counter restarts at 1, not 0: the first month after a new game takes six
// marches, every later cycle five.
constexpr uint8_t marchesPerMonth = 5;

// raid() itself checks only the starting place, and its loop takes a step before it looks at the
// number of men, so an empty army or one still aboard has to be stopped here.
void raidGuarded(CampaignState& state) {
    if (state.armySoldiers == 0) {
        showMessage(tr("Malevas pole ühtegi meest !"));
    } else if (state.armyOnShips) {
        showMessage(tr("Lase mehed laevalt maha !"));
    } else if (hasRaidStart(state.armyCounty)) {
        raid(state);
    } else {
        showMessage(tr("Keset Eestit ei saa röövida !"));
    }
}

// The county to liberate, or 0 when the liberation does not take place.
uint8_t liberationTarget(CampaignState& state) {
    if (state.armyOnShips) {
        // Aboard, armyCounty follows the fleet and may be a foreign shore, where there is nothing
        // to liberate.
        if (!isCounty(state.armyCounty)) return 0;
        if (state.counties[state.armyCounty].owner != ownerOrder) {
            showMessage(tr("See maakond on vaba"));
            return 0;
        }
        // The ships lie off its coast: no border has to be crossed.
        return state.armyCounty;
    }
    // A foreign shore borders no county.
    if (!isCounty(state.armyCounty)) {
        showMessage(tr("Vabastada saab naabermaakonda"));
        return 0;
    }
    for (;;) {
        uint8_t picked = 0;
        pickCounty(state, picked);
        if (picked == 0) return 0;
        // Both checks run, so a free county that is no neighbour either brings two messages before
        // the next pick. Only picking nothing gives up.
        bool ok = true;
        if (state.counties[picked].owner != ownerOrder) {
            showMessage(tr("See maakond on vaba"));
            ok = false;
        }
        if (!isNeighbour(state.armyCounty, picked)) {
            showMessage(tr("Vabastada saab naabermaakonda"));
            ok = false;
        }
        if (ok) return picked;
    }
}

// One chosen item of the movements menu; false when the menu closes.
bool actOnMovement(CampaignState& state, uint8_t choice) {
    switch (choice) {
        case itemMarch:
            marchTo(state);
            break;
        case itemLiberate:
            liberate(state);
            break;
        case itemRaid:
            raidGuarded(state);
            break;
        case itemFleet:
            fleetMenu(state);
            break;
        case itemContinue:
            state.leaveSubmenu = 1;
            break;
        default:
            break;
    }
    // Besides "Jätkamine", a march or voyage that ends the month sets this flag, so the menu
    // closes after those as well.
    return !state.leaveSubmenu;
}

}  // namespace

MenuDef movementItems() {
    return makeMenu({N_("Rännak"), N_("Vabastamine"), N_("Rüüsteretk"), N_("Laevastik"), N_("Jätkamine")});
}

void movementsMenu(CampaignState& state) {
    drawPanelItems(movementItems(), movementItemCount);
    // Cleared before the loop: a 1 left from the last visit would close the menu after its first
    // choice.
    state.leaveSubmenu = 0;
    runPanelMenu(movementItems(), movementItemCount, state.submenuKey, state.submenuChoice,
                 [&](uint8_t choice) { return actOnMovement(state, choice); });
}

void marchTo(CampaignState& state) {
    if (state.armyOnShips) {
        showMessage(tr("Lase mehed laevalt maha !"));
        return;
    }
    // A foreign shore borders no county: the army leaves it only by ship.
    if (!isCounty(state.armyCounty)) {
        showMessage(tr("Sa saad minna ainult naabermaale"));
        return;
    }
    bool ok = false;
    while (!ok) {
        ok = true;
        pickCounty(state, state.pickedCounty);
        // Picking nothing means staying put: the army's own county passes the neighbour check, and
        // the march is still counted below.
        if (state.pickedCounty == 0) state.pickedCounty = state.armyCounty;
        if (state.counties[state.pickedCounty].owner != ownerFree) {
            showMessage(tr("See maakond kuulub Liivi ordule"));
            ok = false;
        }
        if (state.pickedCounty != state.armyCounty && !isNeighbour(state.armyCounty, state.pickedCounty)) {
            showMessage(tr("Sa saad minna ainult naabermaale"));
            ok = false;
        }
    }
    eraseArmyMarker(state);
    state.armyCounty = state.pickedCounty;
    redrawArmyMarker(state);

    state.marchCount = static_cast<uint8_t>(state.marchCount + 1);
    // From 1 the next four marches give 2 to 5; the fifth gives 6, which is over 5 and ends the
    // month.
    if (state.marchCount > marchesPerMonth) {
        state.marchCount = 1;
        state.monthOver = 1;
        state.leaveSubmenu = 1;
    }
}

void liberate(CampaignState& state) {
    if (state.orderConquered == 0) return;
    const uint8_t target = liberationTarget(state);
    if (target == 0) return;
    County& county = state.counties[target];

    // The fortress's own engines join the siege; the county keeps them as well.
    if (county.hasFortress) {
        state.armySiegeTowers = clampCount(int32_t{state.armySiegeTowers} + county.siegeTowers);
        state.armyCatapults = clampCount(int32_t{state.armyCatapults} + county.catapults);
    }
    // County men and army fight as one force: 40 in the county and 100 in the army enter as 140.
    state.battleEstonians = clampCount(int32_t{county.soldiers} + state.armySoldiers);

    repaintUnderMarker(state, target, paintHighlight);
    if (county.hasFortress) {
        siege(state, estoniansAttack);
    } else {
        fieldBattle(state);
    }

    if (state.battleResult == 0) {
        county.owner = ownerFree;
        // An army aboard has no marker on the map to take off. On foot, the marker must go before
        // the county is repainted, since it keeps the map under it and would bring back the old
        // colour.
        if (state.armyOnShips) {
            state.armyOnShips = 0;
        } else {
            eraseArmyMarker(state);
        }
        paintCounty(state, target, paintFree);
        state.armyCounty = target;
        redrawArmyMarker(state);
        state.armySoldiers = state.battleEstonians;
        // The county's men were counted into battleEstonians and now belong to the army; left
        // here, they would count twice.
        county.soldiers = 0;
        showArmy(state);
        if (state.orderConquered > 0) state.orderConquered = static_cast<uint8_t>(state.orderConquered - 1);
    } else {
        showMessage(fillIn(tr("%s jäi sakslastele"), {trc("county", countyNames[target])}));
        repaintUnderMarker(state, target, paintOrder);
        // After a defeat the army keeps what the battle left of the joint force and stays where it
        // was, ashore or aboard.
        state.armySoldiers = state.battleEstonians;
        showArmy(state);
    }
}
