#include "actions/transfer.h"

void transferTroops(CampaignState& /*state*/) {}
