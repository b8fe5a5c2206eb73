#include "options/saved_games.h"

void saveGame(CampaignState& /*state*/) {}
void loadGame(CampaignState& /*state*/) {}
