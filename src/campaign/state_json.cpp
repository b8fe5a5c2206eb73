// SPDX-License-Identifier: GPL-3.0-or-later
#include "campaign/state_json.h"

#include "ui/draw.h"

// Last: the calls game code must not make stop compiling here.
#include "pc/forbidden.h"

namespace {

// Builds the JSON text by appending to one string, the counties first and then the single values.
// field() chooses its comma by the last character written: none straight after an opening brace,
// one after anything else, so members can be reordered freely. The string must not be empty, since
// back() is read, and names go in unescaped, so they have to be plain literals.
void field(std::string& out, const char* name, long value) {
    if (out.back() != '{') out += ',';
    out += '"';
    out += name;
    out += "\":";
    out += std::to_string(value);
}

}  // namespace

std::string campaignStateJson(const CampaignState& s) {
    std::string out = "{\"counties\":[";
    // Entry 0 is left out, so county 13 stands at array index 12.
    for (int c = 1; c <= countyCount; ++c) {
        const County& county = s.counties[c];
        // field() separates only the members inside an object; the objects themselves need this
        // comma.
        if (c > 1) out += ',';
        out += '{';
        field(out, "soldiers", county.soldiers);
        field(out, "catapults", county.catapults);
        field(out, "siegeTowers", county.siegeTowers);
        field(out, "hasFortress", county.hasFortress);
        field(out, "owner", county.owner);
        out += '}';
    }
    out += ']';
    // The text now ends in ']', so field() puts the comma before this name. A new state field has
    // to be added to this list by hand.
    field(out, "money", s.money);
    field(out, "income", s.income);
    field(out, "armySoldiers", s.armySoldiers);
    field(out, "armyCatapults", s.armyCatapults);
    field(out, "armySiegeTowers", s.armySiegeTowers);
    field(out, "armyCounty", s.armyCounty);
    field(out, "armyOnShips", s.armyOnShips);
    field(out, "ships", s.ships);
    field(out, "fleetPosition", s.fleetPosition);
    field(out, "voyageCount", s.voyageCount);
    field(out, "marchCount", s.marchCount);
    field(out, "fortressCount", s.fortressCount);
    field(out, "orderSoldiers", s.orderSoldiers);
    field(out, "orderCatapults", s.orderCatapults);
    field(out, "orderSiegeTowers", s.orderSiegeTowers);
    field(out, "orderConquered", s.orderConquered);
    field(out, "year", s.year);
    field(out, "month", s.month);
    field(out, "raidMarkerX", s.raidMarkerX);
    field(out, "raidMarkerY", s.raidMarkerY);
    field(out, "quitRequested", s.quitRequested);
    field(out, "monthOver", s.monthOver);
    field(out, "leaveSubmenu", s.leaveSubmenu);
    field(out, "submenuChoice", s.submenuChoice);
    field(out, "submenuKey", s.submenuKey);
    field(out, "pickedCounty", s.pickedCounty);
    field(out, "battleEstonians", s.battleEstonians);
    field(out, "battleResult", s.battleResult);
    // Not part of the record `s`, unlike the values above.
    field(out, "soundOn", soundOn);
    out += '}';
    return out;
}
