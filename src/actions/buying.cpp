#include "actions/buying.h"

void buyMenu(CampaignState& state) {
    state.monthOver = 1;
}
