#include "battles/siege.h"

void siege(CampaignState& state, uint8_t /*attackerSide*/) {
    state.battleResult = state.battleEstonians > state.orderSoldiers ? 0 : 1;
}
