// SPDX-License-Identifier: GPL-3.0-or-later
// A held button beside the soldiers' row of the buying and the transfer
// windows: one step at the press, and only a held button steps again, 400 ms
// later and then every 66 ms, whatever a pass of the menu costs.
#include <ostream>
#include <string>

#include "actions/buying.h"
#include "actions/transfer.h"
#include "campaign/campaign_fixture.h"

namespace {

enum class Window { buying, transfer };

struct Hold {
    Window window;
    int milliseconds;
    int steps;
};

void PrintTo(const Hold& h, std::ostream* os) {
    *os << (h.window == Window::buying ? "buying, " : "transfer, ") << h.milliseconds << " ms";
}

class HeldBesideTheSoldiers : public CampaignScreen, public ::testing::WithParamInterface<Hold> {};

TEST_P(HeldBesideTheSoldiers, StepOnceThenLikeAHeldKey) {
    const Hold& h = GetParam();
    const bool buying = h.window == Window::buying;
    // Right of "Sõdur" (buying rows from y 325) or of "Sõdurid" (transfer rows
    // from 365); then Up reaches "Jätkamine".
    start(std::string(buying ? "move 250 335\n" : "move 250 370\n") + "press left\nwait " +
          std::to_string(h.milliseconds) + "\nrelease left\nkey Up\nkey Enter\n");
    paintMap();
    state.money = 1000;
    state.armySoldiers = 0;
    state.counties[state.armyCounty].soldiers = 1000;
    ASSERT_TRUE(runToEnd([&] { buying ? buyMenu(state) : transferTroops(state); }))
        << "the window did not close";
    EXPECT_EQ(state.armySoldiers, h.steps);
    if (buying) {
        EXPECT_EQ(state.money, 1000 - 5 * h.steps);
    } else {
        EXPECT_EQ(state.counties[state.armyCounty].soldiers, 1000 - h.steps);
    }
}

// Steps at 0, 400, 466, 532, ... ms of the hold: 1 + 1 + (hold - 400) div 66
// once the hold reaches 400 ms.
INSTANTIATE_TEST_SUITE_P(Holds, HeldBesideTheSoldiers,
                         ::testing::Values(Hold{Window::buying, 100, 1}, Hold{Window::buying, 350, 1},
                                           Hold{Window::buying, 500, 3}, Hold{Window::buying, 1000, 11},
                                           Hold{Window::buying, 2000, 26}, Hold{Window::transfer, 100, 1},
                                           Hold{Window::transfer, 350, 1}, Hold{Window::transfer, 500, 3},
                                           Hold{Window::transfer, 1000, 11},
                                           Hold{Window::transfer, 2000, 26}));

}  // namespace
