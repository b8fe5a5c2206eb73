#include "battles/field_battle.h"

void fieldBattle(CampaignState& state) {
    state.battleResult = state.battleEstonians > state.orderSoldiers ? 0 : 1;
}
