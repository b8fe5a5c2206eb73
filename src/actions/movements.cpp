#include "actions/movements.h"

void movementsMenu(CampaignState& /*state*/) {}
void marchTo(CampaignState& /*state*/) {}
void liberate(CampaignState& /*state*/) {}
