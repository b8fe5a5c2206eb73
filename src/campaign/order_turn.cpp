#include "campaign/order_turn.h"

void orderTurn(CampaignState& /*state*/) {}

void embarkArmy(CampaignState& state) {
    state.armyOnShips = 1;
}
