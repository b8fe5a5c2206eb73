// SPDX-License-Identifier: GPL-3.0-or-later
// Thousands of months of random play: every menu, action, battle and
// withdrawal gets random keys and clicks, and the campaign must stay whole.
#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "assets/title_intro.h"
#include "campaign/campaign.h"
#include "campaign/main_screen.h"
#include "pc/backend.h"
#include "pc/graphics.h"
#include "pc/trace.h"
#include "program/platform.h"
#include "program/shots.h"
#include "program/testing.h"
#include "support/harness.h"
#include "ui/draw.h"
#include "ui/pointer.h"
#include "ui/status.h"

namespace {

// What is wrong with the state, or empty.
std::string brokenInvariant(const CampaignState& s) {
    std::ostringstream why;
    int held = 0;
    for (int c = 1; c <= countyCount; ++c) {
        const County& k = s.counties[c];
        if (k.owner > 1) why << "county " << c << " owner " << int(k.owner) << "; ";
        if (k.hasFortress > 1) why << "county " << c << " fortress flag " << int(k.hasFortress) << "; ";
        held += k.owner == ownerOrder;
    }
    if (s.orderConquered != held)
        why << "orderConquered " << int(s.orderConquered) << " but " << held << " held; ";
    if (s.armyOnShips && s.armyCounty != s.fleetPosition)
        why << "aboard at " << int(s.fleetPosition) << " but armyCounty " << int(s.armyCounty) << "; ";
    if (s.armyCounty < 1 || s.armyCounty > placeCount) why << "armyCounty " << int(s.armyCounty) << "; ";
    if (s.fleetPosition < 1 || s.fleetPosition > placeCount || seaPositions[s.fleetPosition].x == 0)
        why << "fleetPosition " << int(s.fleetPosition) << "; ";
    if (s.armyOnShips > 1) why << "armyOnShips " << int(s.armyOnShips) << "; ";
    if (s.month < 1 || s.month > 12) why << "month " << int(s.month) << "; ";
    if (s.voyageCount > 3) why << "voyageCount " << int(s.voyageCount) << "; ";
    if (s.money < 0) why << "money " << s.money << "; ";
    return why.str();
}

// The counts of one kind that one side holds: the army's first, then the
// counties' (whoever holds them), or a count of its own.
std::vector<uint16_t> countsOfKind(const CampaignState& s, int kind) {
    const auto counties = [&](uint16_t army, uint16_t County::*field) {
        std::vector<uint16_t> counts{army};
        for (int c = 1; c <= countyCount; ++c) counts.push_back(s.counties[c].*field);
        return counts;
    };
    switch (kind) {
        case 0:
            return counties(s.armySoldiers, &County::soldiers);
        case 1:
            return counties(s.armyCatapults, &County::catapults);
        case 2:
            return counties(s.armySiegeTowers, &County::siegeTowers);
        case 3:
            return {s.ships};
        case 4:
            return {s.orderSoldiers};
        case 5:
            return {s.orderCatapults};
        default:
            return {s.orderSiegeTowers};
    }
}
constexpr int kindCount = 7;
const char* const kindNames[kindCount] = {"soldiers",    "catapults",         "siege towers",        "ships",
                                          "Order's men", "Order's catapults", "Order's siege towers"};

// A count that went below zero comes back near the top of 16 bits, out of
// nothing. Play may carry a count that far in a month only with what its side
// already has: a transfer or a liberation moves another count into it, and a
// battle may leave the survivors both with the army and in the county, so
// each battle can count the side's men once more. Counts kept at 65535 month
// after month are play, not wraps.
std::string wrappedCount(const CampaignState& before, const CampaignState& now, int battles) {
    std::ostringstream why;
    for (int kind = 0; kind < kindCount; ++kind) {
        const std::vector<uint16_t> was = countsOfKind(before, kind);
        const std::vector<uint16_t> is = countsOfKind(now, kind);
        uint32_t totalWas = 0, totalIs = 0;
        for (size_t i = 0; i < was.size(); ++i) totalWas += was[i], totalIs += is[i];
        for (size_t i = 0; i < was.size(); ++i) {
            const int32_t rise = int32_t{is[i]} - was[i];
            const uint32_t others = std::max(totalWas - was[i], totalIs - is[i]);
            if (rise > 32768 && uint32_t(rise) > (1u + uint32_t(battles)) * others)
                why << kindNames[kind] << " " << i << " (" << (i ? "county" : "army") << ") rose from "
                    << was[i] << " to " << is[i] << "; ";
        }
    }
    return why.str();
}

// Battles fought in the month, by the titles of their windows.
int battlesInLog() {
    return countText("Välilahing") + countText("Linnuse Piiramine");
}

// The load window was opened: a saved campaign may have replaced this one,
// with counts of its own.
bool loadWindowInLog() {
    const std::string title = cp437("Lugemine");
    for (const TextEvent& e : textLog())
        if (e.text == title && e.size == 2) return true;
    return false;
}

// Random input, leaning towards getting out of whatever is open once a month
// has gone on for long, and towards "no" in the yes/no question so that the
// campaign is seldom thrown away.
class RandomPlayer {
public:
    RandomPlayer(uint32_t seed, const CampaignState& state) : rng_(seed), state_(state) {}

    void newMonth() {
        events_ = 0;
        mostMen_ = state_.armySoldiers;
    }

    std::string next() {
        // A raid goes on until it comes home or its men are gone, and each
        // step costs a man one time in two: an army of n men may walk some 2n
        // steps, and the random keys make a step about one time in three, so
        // a raid of n men takes some 6n events. A month that takes far more
        // than that has hung, and ending the input says so.
        mostMen_ = std::max(mostMen_, state_.armySoldiers);
        if (++events_ > 200000 + 12 * int{mostMen_}) return "";
        const auto& log = textLog();
        const bool asking =
            !log.empty() && (log.back().text == cp437("Jah") || log.back().text == cp437("Ei"));
        if (asking) return pick(100) < 85 ? "key Esc\n" : pick(2) ? "key Left\n" : "key Enter\n";
        if (events_ > 400) return leave();
        const int r = pick(100);
        if (r < 40) return arrow();
        if (r < 62) return "key Enter\n";
        if (r < 68) return "key Esc\n";
        if (r < 80) return "click " + std::to_string(pick(640)) + " " + std::to_string(pick(480)) + "\n";
        if (r < 86) {
            // A held button somewhere, then let go: the battles and the raid act on it.
            const std::string at = std::to_string(pick(640)) + " " + std::to_string(pick(480));
            return "move " + at + "\npress left\nwait " + std::to_string(pick(800)) + "\nrelease left\n";
        }
        if (r < 89) return "press right\nrelease right\n";
        if (r < 92) return "text " + std::string(1, static_cast<char>('a' + pick(26))) + "\n";
        if (r < 95) return "wait " + std::to_string(pick(700)) + "\n";
        // The main menu's "Pass".
        return "click 583 232\n";
    }

private:
    int pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }

    std::string arrow() {
        static const char* const arrows[] = {"key Up\n", "key Down\n", "key Left\n", "key Right\n"};
        return arrows[pick(4)];
    }

    std::string leave() {
        switch (pick(6)) {
            case 0:
                return "key Esc\n";
            case 1:
                return "key Enter\n";
            case 2:
                return "click 583 232\n";
            case 3:
                return "key Down " + std::to_string(1 + pick(5)) + "\nkey Enter\n";
            case 4:
                return "key Up\nkey Enter\n";
            default:
                return arrow();
        }
    }

    std::mt19937 rng_;
    const CampaignState& state_;
    int events_ = 0;
    uint16_t mostMen_ = 0;
};

// SIRVETU_SOAK_SEED picks the seeds (one number, or several with commas);
// by default a few, each for a part of the months.
std::vector<uint32_t> soakSeeds() {
    std::vector<uint32_t> seeds;
    if (const char* list = std::getenv("SIRVETU_SOAK_SEED")) {
        std::stringstream in(list);
        std::string seed;
        while (std::getline(in, seed, ',')) {
            char* end = nullptr;
            const unsigned long n = std::strtoul(seed.c_str(), &end, 10);
            if (!seed.empty() && *end == '\0') seeds.push_back(static_cast<uint32_t>(n));
        }
    }
    if (seeds.empty()) seeds = {1205, 1, 2, 3};
    return seeds;
}

TEST(SoakCheck, TellsAWrapFromPlay) {
    CampaignState base{};
    newGame(base);
    const struct {
        const char* what;
        void (*change)(CampaignState&);
        int battles;
        bool wrapped;
    } cases[] = {
        {"the army's ten men went below zero", [](CampaignState& s) { s.armySoldiers = 65530; }, 0, true},
        {"a county's men went below zero", [](CampaignState& s) { s.counties[3].soldiers = 65000; }, 1, true},
        {"the Order's men went below zero", [](CampaignState& s) { s.orderSoldiers = 65535; }, 3, true},
        {"a ship too many was lost", [](CampaignState& s) { s.ships = 65535; }, 0, true},
        {"a held county keeps the army's men too", [](CampaignState& s) { s.counties[13].soldiers = 65535; },
         1, false},
        {"a great army goes into an empty county",
         [](CampaignState& s) {
             s.counties[2].soldiers = s.armySoldiers;
             s.armySoldiers = 0;
         },
         0, false},
        {"a count stays at the top", [](CampaignState&) {}, 0, false},
    };
    for (const auto& c : cases) {
        CampaignState before = base;
        before.armySoldiers = 10;
        if (!c.wrapped) {
            before.armySoldiers = 60000;
            before.counties[13].soldiers = 20000;
            before.counties[5].soldiers = 65535;
        }
        CampaignState now = before;
        c.change(now);
        EXPECT_EQ(wrappedCount(before, now, c.battles).empty(), !c.wrapped) << c.what;
    }
}

int soakMonths() {
    const char* months = std::getenv("SIRVETU_SOAK_MONTHS");
    return months ? std::atoi(months) : 300;
}

class Soak : public ::testing::TestWithParam<uint32_t> {};

TEST_P(Soak, RandomPlayKeepsTheCampaignWhole) {
    const uint32_t seed = GetParam();
    startHeadless("", seed);
    CampaignState state{};
    RandomPlayer player(seed, state);
    setScriptRefill([&] { return player.next(); });
    mouseReset();
    std::string error;
    ASSERT_TRUE(introScreen(error)) << error;
    ASSERT_TRUE(mainScreen(error)) << error;
    startCampaignScreen(state);

    const int months = soakMonths();
    int leftGame = 0;
    int attacksSeen = 0;
    int lateMonths = 0, allHeld = 0, aboard = 0, loads = 0;
    for (int m = 1; m <= months; ++m) {
        player.newMonth();
        clearTrace();
        const CampaignState before = state;
        const uint8_t heldBefore = state.orderConquered;
        try {
            playMonth(state);
        } catch (const ProgramExit&) {
            const std::string shot = scratchDir("hung") + "/screen.png";
            static_cast<void>(writeScreenshot(shot));
            {
                const int cx = state.raidMarkerX, cy = state.raidMarkerY;
                putImage(cx - 10, cy - 10, raidBackground.data(), CopyPut);
                for (int y = cy - 13; y <= cy + 12; ++y) {
                    std::string row;
                    for (int x = cx - 13; x <= cx + 12; ++x) row += "0123456789abcdef"[getPixel(x, y) & 15];
                    std::printf("%s\n", row.c_str());
                }
            }
            FAIL() << "month " << m << " never ended; the screen is in " << shot << "; raid marker at "
                   << state.raidMarkerX << "," << state.raidMarkerY << " army " << state.armySoldiers
                   << " in " << int(state.armyCounty);
        }
        attacksSeen += state.orderConquered != heldBefore;
        lateMonths += state.year > 1208 || (state.year == 1208 && state.month > 3);
        allHeld += state.orderConquered == countyCount;
        aboard += state.armyOnShips;
        const bool loading = loadWindowInLog();
        loads += loading;
        const std::string why =
            brokenInvariant(state) + (loading ? "" : wrappedCount(before, state, battlesInLog()));
        ASSERT_EQ(why, "") << "after month " << m << " (" << state.year << "/" << int(state.month) << ")";

        if (state.quitRequested) {
            // The player left: close the goodbye window and play on.
            ++leftGame;
            closeWindow(200, 200);
            state.quitRequested = 0;
        }
    }
    setScriptRefill(nullptr);
    stopHeadless();
    RecordProperty("leftGame", leftGame);
    RecordProperty("ownerChanges", attacksSeen);
    std::printf("%d months; left the game %d times; owners changed in %d months; ended in %d/%d\n", months,
                leftGame, attacksSeen, state.year, state.month);
    std::printf(
        "%d months after the Order's first attack, %d with all counties held, %d aboard, %d loading\n",
        lateMonths, allHeld, aboard, loads);
}

INSTANTIATE_TEST_SUITE_P(Seeds, Soak, ::testing::ValuesIn(soakSeeds()),
                         [](const ::testing::TestParamInfo<uint32_t>& seed) {
                             return "seed" + std::to_string(seed.param);
                         });

}  // namespace
