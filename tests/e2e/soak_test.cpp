// Thousands of months of random play: every menu, action, battle and
// withdrawal gets random keys and clicks, and the campaign must stay whole.
#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "assets/title_intro.h"
#include "campaign/campaign.h"
#include "campaign/main_screen.h"
#include "platform/graphics.h"
#include "platform/platform.h"
#include "platform/testing.h"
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

// Every count of men, machines and ships in the state, named.
std::vector<std::pair<std::string, uint16_t>> countsOf(const CampaignState& s) {
    std::vector<std::pair<std::string, uint16_t>> counts = {
        {"armySoldiers", s.armySoldiers},        {"armyCatapults", s.armyCatapults},
        {"armySiegeTowers", s.armySiegeTowers},  {"ships", s.ships},
        {"orderSoldiers", s.orderSoldiers},      {"orderCatapults", s.orderCatapults},
        {"orderSiegeTowers", s.orderSiegeTowers}};
    for (int c = 1; c <= countyCount; ++c) {
        const std::string county = "county " + std::to_string(c) + " ";
        counts.push_back({county + "soldiers", s.counties[c].soldiers});
        counts.push_back({county + "catapults", s.counties[c].catapults});
        counts.push_back({county + "siegeTowers", s.counties[c].siegeTowers});
    }
    return counts;
}

// A count that went below zero would land just under the top of 16 bits. A
// lost liberation hands the army the county's levy again (kept on purpose),
// so counts may honestly climb up there, but a county's levy at a time: only
// a fall through zero leaps there from near nothing between two inputs.
class WrapWatch {
public:
    void look(const CampaignState& s) {
        const auto now = countsOf(s);
        for (size_t i = 0; i < now.size() && i < last_.size(); ++i)
            if (last_[i].second < 1024 && now[i].second > 65536 - 1024 && found_.empty())
                found_ = now[i].first + " " + std::to_string(now[i].second) + " from " +
                         std::to_string(last_[i].second);
        last_ = now;
    }
    const std::string& found() const { return found_; }

private:
    std::vector<std::pair<std::string, uint16_t>> last_;
    std::string found_;
};

// Random input, leaning towards getting out of whatever is open once a month
// has gone on for long, and towards "no" in the yes/no question so that the
// campaign is seldom thrown away.
class RandomPlayer {
public:
    explicit RandomPlayer(uint32_t seed) : rng_(seed) {}

    // The army's size as the month goes on.
    void newMonth(uint16_t army) {
        events_ = 0;
        army_ = army;
    }
    void seeArmy(uint16_t army) { army_ = std::max(army_, army); }
    int eventsThisMonth() const { return events_; }

    std::string next() {
        // A raid walks until the party is home or every man is lost, at most
        // one man a step, and random input takes several events a step; a
        // month that takes far more than that has hung, and ending the input
        // says so.
        if (++events_ > 200000 + 20 * int{army_}) return "";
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
    int events_ = 0;
    uint16_t army_ = 0;
};

int soakMonths() {
    const char* months = std::getenv("SIRVETU_SOAK_MONTHS");
    return months ? std::atoi(months) : 2000;
}

TEST(Soak, RandomPlayKeepsTheCampaignWhole) {
    startHeadless("", 1205);
    RandomPlayer player(1205);
    CampaignState state{};
    WrapWatch wraps;
    headlessSetRefill([&] {
        wraps.look(state);
        player.seeArmy(state.armySoldiers);
        return player.next();
    });
    mouseReset();
    introScreen();
    mainScreen();
    startCampaignScreen(state);

    const int months = soakMonths();
    int leftGame = 0;
    int attacksSeen = 0;
    int lateMonths = 0, allHeld = 0, aboard = 0;
    for (int m = 1; m <= months; ++m) {
        player.newMonth(state.armySoldiers);
        clearTrace();
        const uint8_t heldBefore = state.orderConquered;
        try {
            playMonth(state);
        } catch (const ProgramExit&) {
            const std::string shot = scratchDir("hung") + "/screen.png";
            writeScreenshot(shot);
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
        const std::string why = brokenInvariant(state);
        ASSERT_EQ(wraps.found(), "") << "by month " << m;
        ASSERT_EQ(why, "") << "after month " << m << " (" << state.year << "/" << int(state.month) << ")";

        if (state.quitRequested) {
            // The player left: close the goodbye window and play on.
            ++leftGame;
            closeWindow(200, 200);
            state.quitRequested = 0;
        }
    }
    headlessSetRefill(nullptr);
    stopHeadless();
    RecordProperty("leftGame", leftGame);
    RecordProperty("ownerChanges", attacksSeen);
    std::printf("%d months; left the game %d times; owners changed in %d months; ended in %d/%d\n", months,
                leftGame, attacksSeen, state.year, state.month);
    std::printf("%d months after the Order's first attack, %d with all counties held, %d aboard\n",
                lateMonths, allHeld, aboard);
}

}  // namespace
