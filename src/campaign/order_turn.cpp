// SPDX-License-Identifier: GPL-3.0-or-later
#include "campaign/order_turn.h"

#include <string>

#include "battles/field_battle.h"
#include "battles/siege.h"
#include "campaign/main_screen.h"
#include "campaign/pick_county.h"
#include "pc/cp437.h"
#include "pc/random.h"
#include "ui/status.h"
#include "ui/translation.h"

// Last: the calls game code must not make stop compiling here.
#include "pc/forbidden.h"

namespace {

constexpr uint8_t sakala = 13;
constexpr uint8_t ugandi = 14;
constexpr uint32_t noTarget = 65500;

// Where the fleet waits for an army fleeing a county without a coast: the
// nearest sea position of a neighbouring coastal county, measured from the
// county's fill point. 0 where the county has a coast of its own.
constexpr uint8_t refugeCoast[countyCount + 1] = {0, 0, 0, 0, 3, 6, 0, 13, 14, 10, 0, 14, 0, 0, 0};

bool attackDue(const CampaignState& state) {
    if (state.orderConquered >= countyCount) return false;
    if (state.year < 1208 || (state.year == 1208 && state.month < 3)) return false;
    if (state.year == 1208 && state.month == 3) return true;
    return randomBelow(5) == 1;
}

bool attackCandidate(const CampaignState& state, int county) {
    if (state.counties[county].owner != ownerFree) return false;
    if (county == sakala || county == ugandi) return true;
    for (uint8_t n : neighbours[county]) {
        if (n == 0) break;
        if (state.counties[n].owner == ownerOrder) return true;
    }
    return false;
}

// The army counts among a county's defenders also while aboard off its coast.
uint32_t defenders(const CampaignState& state, int county) {
    uint32_t men = state.counties[county].soldiers;
    if (state.armyCounty == county) men += state.armySoldiers;
    return men;
}

// The weakest marked county, open ones first; 0 when none can be attacked.
uint8_t chooseTarget(const CampaignState& state) {
    bool marked[countyCount + 1] = {};
    int fortified = 0;
    int open = 0;
    for (int c = 1; c <= countyCount; ++c) {
        marked[c] = attackCandidate(state, c);
        if (!marked[c]) continue;
        if (state.counties[c].hasFortress) {
            ++fortified;
        } else {
            ++open;
        }
    }
    if (fortified > 0 && open > 0) {
        for (int c = 1; c <= countyCount; ++c)
            if (state.counties[c].hasFortress) marked[c] = false;
    }
    uint8_t target = 0;
    uint32_t fewest = noTarget;
    for (int c = 1; c <= countyCount; ++c) {
        if (marked[c] && defenders(state, c) < fewest) {
            fewest = defenders(state, c);
            target = static_cast<uint8_t>(c);
        }
    }
    return target;
}

// The last free county is gone: the army takes to the ships, which come to
// the fallen county's coast or, lacking one, to the nearest coast beside it.
void fleeToShips(CampaignState& state) {
    const uint8_t fallen = state.armyCounty;
    toggleShip(state, state.fleetPosition);
    eraseArmyMarker(state);
    embarkArmy(state);
    state.fleetPosition = refugeCoast[fallen] != 0 ? refugeCoast[fallen] : fallen;
    state.armyCounty = state.fleetPosition;
    toggleShip(state, state.fleetPosition);
}

// Any free county will do, near or far; a cancel leaves the army in the
// lost county, which is refused like every other county of the Order.
void withdrawArmy(CampaignState& state) {
    for (;;) {
        showMessage(tr("Vii malev teise maakonda"));
        const uint8_t lost = state.armyCounty;
        pickCounty(state, state.armyCounty);
        if (state.armyCounty == 0) state.armyCounty = lost;
        if (state.counties[state.armyCounty].owner == ownerFree) return;
        showMessage(tr("See maakond on vallutatud"));
    }
}

void countyFalls(CampaignState& state, uint8_t target) {
    County& county = state.counties[target];
    county.owner = ownerOrder;
    state.orderConquered = static_cast<uint8_t>(state.orderConquered + 1);
    if (state.armyCounty == target) {
        state.armySoldiers = state.battleEstonians;
        county.soldiers = 0;
        if (state.armyOnShips) {
            // Aboard off the coast, the army stays with the fleet where it
            // lies and nobody has to choose a county; the levy's survivors
            // who find no place on the ships stay behind, as in a flight.
            embarkArmy(state);
        } else {
            if (state.orderConquered >= countyCount) {
                fleeToShips(state);
            } else {
                withdrawArmy(state);
            }
        }
        showArmy(state);
    } else {
        county.soldiers = state.battleEstonians;
    }
    repaintUnderMarker(state, target, paintOrder);
}

void attack(CampaignState& state, uint8_t target) {
    // Estonian names the county in the partitive, made by an ending on the name.
    const std::string county = translating() ? trc("county", countyNames[target])
                                             : cp437(countyNames[target]) + partitiveEnding[target];
    showMessage(fillIn(tr("Vallutada tahetakse %s"), {county}));
    repaintUnderMarker(state, target, paintHighlight);

    state.battleEstonians = static_cast<uint16_t>(defenders(state, target));
    if (state.counties[target].hasFortress) {
        siege(state, orderAttacks);
    } else {
        fieldBattle(state);
    }

    if (state.battleResult == 1) {
        countyFalls(state, target);
    } else {
        // The county keeps every survivor; the army keeps what it had.
        state.counties[target].soldiers = state.battleEstonians;
        repaintUnderMarker(state, target, paintFree);
    }
}

// The Order arms in step with the player's army: an army kept at one man
// keeps it at nothing.
void gatherStrength(CampaignState& state) {
    uint32_t gain = 0;
    if (state.orderSoldiers <= state.armySoldiers) {
        gain = randomBelow((uint32_t{state.armySoldiers} - state.orderSoldiers) / 2);
    } else {
        gain = randomBelow(100);
    }
    state.orderSoldiers = clampCount(static_cast<int32_t>(state.orderSoldiers + gain));
    state.orderCatapults = clampCount(static_cast<int32_t>(state.orderCatapults + randomBelow(3)));
    state.orderSiegeTowers = clampCount(static_cast<int32_t>(state.orderSiegeTowers + randomBelow(2)));
}

}  // namespace

void orderTurn(CampaignState& state) {
    if (attackDue(state)) {
        const uint8_t target = chooseTarget(state);
        if (target != 0) attack(state, target);
    }
    gatherStrength(state);
}

void embarkArmy(CampaignState& state) {
    const uint32_t places = menPerShip * state.ships;
    if (places < state.armySoldiers) {
        if (isCounty(state.armyCounty)) {
            state.counties[state.armyCounty].soldiers = static_cast<uint16_t>(state.armySoldiers - places);
        }
        state.armySoldiers = static_cast<uint16_t>(places);
    }
    state.armyOnShips = 1;
}
