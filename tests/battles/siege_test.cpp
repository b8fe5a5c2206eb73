// SPDX-License-Identifier: GPL-3.0-or-later
// The siege: orders through the two lists, the computer's draws, supplies, the
// effects of each pair of orders, relief, the end tests and what is written back.
//
// Random draws in the order the rounds take them, which the forced draws of
// these tests follow:
//   the Order attacks:   Random(5) attack, then Random(90) giving up (not drawn
//                        when the attackers are outnumbered without engines),
//                        again for every void attack; after the round Random(70)
//                        relief (and Random(500) when it comes)
//   the Order defends:   the defence drawn from the attack (Random(4), Random(2),
//                        Random(3) or Random(5)), again for every void defence
//   the player in autoMode draws as the computer does, without the giving-up
//   and surrender tests.
#include "battles/siege.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "campaign/campaign_fixture.h"
#include "pc/random.h"
#include "pc/testing.h"
#include "pc/trace.h"
#include "ui/menu.h"

namespace {

// Screen points on the two order lists (items from y 180, 20 pixels apart).
std::string clickAttack(int item) {
    return "click 200 " + std::to_string(190 + 20 * (item - 1)) + "\n";
}
std::string clickDefence(int item) {
    return "click 380 " + std::to_string(190 + 20 * (item - 1)) + "\n";
}
std::string repeatLine(const std::string& line, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += line;
    return s;
}

std::vector<uint32_t> repeatDraws(std::initializer_list<uint32_t> round, int times) {
    std::vector<uint32_t> v;
    for (int i = 0; i < times; ++i) v.insert(v.end(), round.begin(), round.end());
    return v;
}
std::vector<uint32_t> operator+(std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
void force(const std::vector<uint32_t>& draws) {
    for (uint32_t d : draws) forceRandomDraws({d});
}

// Where showSiegeNumbers puts each figure.
struct Place {
    int x, y;
};
constexpr Place tarAt{450, 180}, stonesAt{450, 200}, towersAt{325, 200}, catapultsAt{325, 220},
    attackersAt{250, 300}, defendersAt{385, 300}, fortressAt{310, 325}, timeAt{425, 325};

class Siege : public CampaignScreen {
protected:
    // The side that attacks brings the engines; the defenders' own engines
    // are set apart so that a siege touching them shows.
    void prepare(uint8_t side, uint16_t estonians, uint16_t order, uint16_t towers, uint16_t catapults) {
        state.battleEstonians = estonians;
        state.orderSoldiers = order;
        state.battleResult = 7;
        if (side == orderAttacks) {
            state.orderSiegeTowers = towers;
            state.orderCatapults = catapults;
            state.armySiegeTowers = state.armyCatapults = 7;
        } else {
            state.armySiegeTowers = towers;
            state.armyCatapults = catapults;
            state.orderSiegeTowers = state.orderCatapults = 7;
        }
    }

    bool run(uint8_t side) {
        return runToEnd([&] { siege(state, side); });
    }

    // Status-line messages in the order they were shown.
    static std::vector<std::string> messages() {
        std::vector<std::string> found;
        for (const TextEvent& e : textLog())
            if (e.x == 45 && e.y == 410 && !e.text.empty()) found.push_back(utf8FromCp437(e.text));
        return found;
    }

    // Every figure drawn at a place, oldest first, and the latest one.
    static std::vector<std::string> figures(Place p) {
        std::vector<std::string> found;
        for (const TextEvent& e : textLog())
            if (e.x == p.x && e.y == p.y && e.colour == 10) found.push_back(e.text);
        return found;
    }
    static std::string figure(Place p) {
        const auto all = figures(p);
        return all.empty() ? "" : all.back();
    }

    // Colours in which an order item was drawn, oldest first.
    static std::vector<int> itemColours(const char* utf8) {
        std::vector<int> found;
        for (const TextEvent& e : textLog())
            if (e.text == cp437(utf8) && e.size == 1) found.push_back(e.colour);
        return found;
    }
};

using Strings = std::vector<std::string>;

// Twenty pairs, each through one real round: the Order attacks with the forced
// attack, the player answers with the clicked defence. Draws: Random(5) attack,
// Random(90) no giving up, Random(70) no relief; then the next round's attack
// and giving-up draws, after which the player is asked again and the script
// has run out.
struct Pair {
    uint8_t attack, defence;
    int attackers, defenders, fortress;  // the losses of the pair
};

void PrintTo(const Pair& p, std::ostream* os) {
    *os << "attack " << int(p.attack) << " defence " << int(p.defence);
}

class SiegePairs : public Siege, public ::testing::WithParamInterface<Pair> {};

TEST_P(SiegePairs, CostWhatTheTableSays) {
    const Pair& p = GetParam();
    start(clickDefence(p.defence));
    prepare(orderAttacks, 1000, 1000, 5, 5);
    forceRandomDraws({p.attack - 1u, 0, 0, 0, 0});
    EXPECT_FALSE(run(orderAttacks)) << "the siege should still ask for the second round";
    EXPECT_EQ(forcedDrawsLeft(), 0u);
    EXPECT_EQ(figure(attackersAt), std::to_string(1000 - p.attackers));
    EXPECT_EQ(figure(defendersAt), std::to_string(1000 - p.defenders));
    EXPECT_EQ(figure(fortressAt), std::to_string(100 - p.fortress) + " %");
    EXPECT_EQ(figure(timeAt), "1");

    const SiegeEffect e = siegePairEffect(p.attack, p.defence);
    EXPECT_EQ(e.attackers, p.attackers);
    EXPECT_EQ(e.defenders, p.defenders);
    EXPECT_EQ(e.fortress, p.fortress);
}

INSTANTIATE_TEST_SUITE_P(AllOrders, SiegePairs,
                         ::testing::Values(Pair{1, 1, 20, 6, 0}, Pair{1, 2, 20, 7, 0}, Pair{1, 3, 18, 8, 1},
                                           Pair{1, 4, 16, 9, 1}, Pair{2, 1, 11, 19, 3}, Pair{2, 2, 14, 17, 1},
                                           Pair{2, 3, 10, 20, 3}, Pair{2, 4, 15, 16, 2}, Pair{3, 1, 4, 20, 2},
                                           Pair{3, 2, 4, 20, 2}, Pair{3, 3, 4, 20, 2}, Pair{3, 4, 9, 12, 1},
                                           Pair{4, 1, 14, 4, 1}, Pair{4, 2, 15, 5, 0}, Pair{4, 3, 13, 4, 1},
                                           Pair{4, 4, 10, 7, 2}, Pair{5, 1, 5, 15, 4}, Pair{5, 2, 5, 15, 4},
                                           Pair{5, 3, 7, 7, 1}, Pair{5, 4, 5, 15, 4}));

// Whole sieges that end, with every message in the order shown.
struct Forces {
    uint16_t estonians, order;
    uint16_t towers, catapults;  // of the attacking side
};
struct Setting {
    uint8_t side;
    Forces forces;
    std::vector<uint32_t> draws;
    std::string script;
};
struct Outcome {
    Strings messages;
    uint8_t result;
    Forces after;
    const char* rounds;
    const char* fortress;
};
struct Ending {
    const char* name;
    Setting given;
    Outcome expected;
};

void PrintTo(const Ending& e, std::ostream* os) {
    *os << e.name;
}

class SiegeEndings : public Siege, public ::testing::WithParamInterface<Ending> {};

TEST_P(SiegeEndings, ResultMessagesAndSurvivors) {
    const Setting& g = GetParam().given;
    const Outcome& x = GetParam().expected;
    start(g.script);
    prepare(g.side, g.forces.estonians, g.forces.order, g.forces.towers, g.forces.catapults);
    force(g.draws);
    ASSERT_TRUE(run(g.side)) << "the siege did not end with the script";
    EXPECT_EQ(forcedDrawsLeft(), 0u);
    EXPECT_EQ(messages(), x.messages);
    EXPECT_EQ(int(state.battleResult), int(x.result));
    EXPECT_EQ(state.battleEstonians, x.after.estonians);
    EXPECT_EQ(state.orderSoldiers, x.after.order);
    const bool order = g.side == orderAttacks;
    EXPECT_EQ(order ? state.orderSiegeTowers : state.armySiegeTowers, x.after.towers);
    EXPECT_EQ(order ? state.orderCatapults : state.armyCatapults, x.after.catapults);
    EXPECT_EQ(order ? state.armySiegeTowers : state.orderSiegeTowers, 7) << "the defenders' engines";
    EXPECT_EQ(order ? state.armyCatapults : state.orderCatapults, 7) << "the defenders' engines";
    EXPECT_EQ(figure(timeAt), x.rounds) << "the last round counts";
    EXPECT_EQ(figure(fortressAt), x.fortress);
}

const Strings attackersGone{"Ründajad said otsa !"};
const Strings bothGone{"Ründajad said otsa !", "Kaitsjad said otsa !"};
std::string enters(int times) {
    return repeatLine("key Enter\n", times);
}

const Ending endings[] = {
    // Pealetung against the drawn Tõrv: 20 and 6 men, both sides gone.
    {"both sides fall, Estonians attacking",
     {estoniansAttack, {5, 5, 0, 0}, {0}, clickAttack(1)},
     {bothGone, 0, {0, 0, 0, 0}, "1", "100 %"}},
    {"both sides fall, the Order attacking",
     {orderAttacks, {5, 5, 2, 2}, {0, 0, 0}, clickDefence(1)},
     {bothGone, 0, {0, 0, 2, 2}, "1", "100 %"}},
    // 25 rounds of Süütamine against Kivid (5, 15, 4): the walls and the last
    // of 125 men go in the same round; 40 defenders are too few to surrender.
    {"the fortress and the last man fall",
     {estoniansAttack, {125, 400, 0, 0}, repeatDraws({1}, 25), clickAttack(5) + enters(24)},
     {{"Ründajad said otsa !", "Linnus on vallutatud !"}, 1, {0, 25, 0, 0}, "25", "0 %"}},
    // The same with a strong garrison: it gives up at the first draw of the
    // 25th round, and that round still brings the walls down.
    {"the Order surrenders as the walls fall",
     {estoniansAttack, {1000, 1000, 0, 0}, repeatDraws({1}, 25), clickAttack(5) + enters(24)},
     {{"Sakslased alistusid !", "Linnus on vallutatud !"}, 0, {875, 625, 0, 0}, "25", "0 %"}},
    // Fifty Pealetung against Kivid use the stones up without harm to the walls
    // (a void Kivid is drawn again in round 51), then 48 Piiramistornid against
    // Tuli take 2 % a round. In round 98, at 6 %, the garrison surrenders on a
    // void Kivid, and the round is fought with it (14, 17, 1).
    {"the Order surrenders on a void draw",
     {estoniansAttack,
      {5000, 5000, 60, 0},
      repeatDraws({1}, 50) + std::vector<uint32_t>{0, 1} + repeatDraws({1}, 46) + std::vector<uint32_t>{0},
      clickAttack(1) + enters(49) + clickAttack(2) + enters(47)},
     {{"Sakslased alistusid !"}, 0, {3281, 3881, 12, 0}, "98", "5 %"}},
    // The Order's attackers give up in the 25th round; the round is fought
    // with their Süütamine and the last Kivid, and the fortress falls.
    {"the Order gives up as the walls fall",
     {orderAttacks,
      {1000, 1000, 5, 5},
      repeatDraws({4, 0, 0}, 24) + std::vector<uint32_t>{4, 1, 0},
      clickDefence(2) + enters(23)},
     {{"Ründajad loobusid !", "Linnus on vallutatud !"}, 1, {625, 875, 5, 5}, "25", "0 %"}},
    {"no attackers, Estonians attacking",
     {estoniansAttack, {0, 100, 0, 0}, {0}, clickAttack(1)},
     {attackersGone, 1, {0, 94, 0, 0}, "1", "100 %"}},
    {"no attackers, the Order attacking",
     {orderAttacks, {100, 0, 1, 1}, {0, 0, 0}, clickDefence(1)},
     {attackersGone, 0, {94, 0, 1, 1}, "1", "100 %"}},
    // Giving up and surrender end the siege at once, without losses.
    {"Loobumine",
     {estoniansAttack, {1000, 1000, 3, 3}, {}, clickAttack(6)},
     {{}, 1, {1000, 1000, 3, 3}, "1", "100 %"}},
    {"Alistumine",
     {orderAttacks, {1000, 1000, 3, 3}, {0, 0, 0}, clickDefence(5)},
     {{}, 1, {1000, 1000, 3, 3}, "1", "100 %"}},
    // Ten attackers without engines lose heart before 44 defenders (44 div 4 > 10)
    // without a Random(90) draw; the round is fought with the first Tõrv.
    {"44 defenders against 10",
     {orderAttacks, {44, 10, 0, 0}, {0, 0}, ""},
     {{"Ründajad loobusid !", "Ründajad said otsa !"}, 0, {38, 0, 0, 0}, "1", "100 %"}},
    {"43 defenders against 10",
     {orderAttacks, {43, 10, 0, 0}, {0, 0, 0}, clickDefence(1)},
     {attackersGone, 0, {37, 0, 0, 0}, "1", "100 %"}},
    // A void Piiramistornid draw still draws Random(90); the second void draw
    // gives up and the round is fought with it (11, 19, 3 against Tõrv).
    {"the Order gives up on a void draw",
     {orderAttacks, {1000, 1000, 0, 5}, {1, 0, 1, 1, 0}, ""},
     {{"Ründajad loobusid !"}, 0, {981, 989, 0, 5}, "1", "97 %"}},
    // Piiramistornid twice against the drawn Kivid (14, 17, 1): one tower per order.
    {"towers used and written back",
     {estoniansAttack, {20, 1000, 3, 2}, {0, 0}, clickAttack(2) + "key Enter\n"},
     {attackersGone, 1, {0, 966, 1, 2}, "2", "98 %"}},
};

INSTANTIATE_TEST_SUITE_P(Sieges, SiegeEndings, ::testing::ValuesIn(endings));

TEST_F(Siege, OrdersOfTheRoundAreShownInRed) {
    start(clickAttack(4));
    prepare(estoniansAttack, 1000, 1000, 0, 0);
    forceRandomDraws({2});  // Rammimine: Random(3) = 2 gives Vesi
    EXPECT_FALSE(run(estoniansAttack));
    EXPECT_EQ(itemColours("Rammimine"), (std::vector<int>{1, 14, 1, 4, 14}))
        << "plain, chosen, red, asked again";
    EXPECT_EQ(itemColours("Vesi"), (std::vector<int>{1, 4}));
    EXPECT_EQ(figure(attackersAt), "987");
    EXPECT_EQ(figure(defendersAt), "996");
}

// Tõrv and Kivid each last 50 orders; the 51st is refused and asked again.
struct Supply {
    uint8_t item;
    Place shown;
    Place other;
    const char* exhausted;
};

void PrintTo(const Supply& s, std::ostream* os) {
    *os << s.exhausted;
}

class SiegeSupplies : public Siege, public ::testing::WithParamInterface<Supply> {};

TEST_P(SiegeSupplies, LastFiftyOrders) {
    const Supply& s = GetParam();
    const uint8_t otherItem = s.item == 1 ? 2 : 1;
    // Fifty orders, the refused 51st, then the other supply for that round.
    start(clickDefence(s.item) + repeatLine("key Enter\n", 50) + clickDefence(otherItem));
    prepare(orderAttacks, 5000, 5000, 1, 1);
    force(repeatDraws({0, 0, 0}, 51) + std::vector<uint32_t>{0, 0});  // always Pealetung
    EXPECT_FALSE(run(orderAttacks));
    EXPECT_EQ(forcedDrawsLeft(), 0u);

    std::vector<std::string> expected;
    for (int left = 100; left >= 0; left -= 2) expected.push_back(std::to_string(left));
    expected.push_back("0");  // the round fought with the other supply
    EXPECT_EQ(figures(s.shown), expected);
    EXPECT_EQ(figure(s.other), "98");
    EXPECT_EQ(messages(), Strings{s.exhausted});
    EXPECT_EQ(figure(timeAt), "51");
}

INSTANTIATE_TEST_SUITE_P(TarAndStones, SiegeSupplies,
                         ::testing::Values(Supply{1, tarAt, stonesAt, "Tõrv on otsas !"},
                                           Supply{2, stonesAt, tarAt, "Kivid on otsas !"}));

TEST_F(Siege, ExhaustedEnginesAreRefused) {
    // Piiramistornid and Kiviheitemasinad with no engines, then Pealetung.
    start(clickAttack(2) + clickAttack(3) + clickAttack(1));
    prepare(estoniansAttack, 1000, 1000, 0, 0);
    forceRandomDraws({0});
    EXPECT_FALSE(run(estoniansAttack));
    EXPECT_EQ(messages(), (Strings{"Piiramistornid on otsas !", "Kiviheitemasinad on otsas !"}));
    EXPECT_EQ(figure(attackersAt), "980");
    EXPECT_EQ(figure(timeAt), "1");
}

TEST_F(Siege, EscOnExhaustedCatapultsStillAsksAgain) {
    // Esc on Kiviheitemasinad turns autoMode on, yet the refused order is asked
    // for again; Pealetung is then this round's order, and the computer goes on
    // alone until the 300 attackers are gone.
    start("key Down\nkey Down\nkey Esc\nkey Up\nkey Up\nkey Enter\nwait 600000\n");
    prepare(estoniansAttack, 300, 1000, 0, 0);
    forceRandomDraws({0});  // the Order's Tõrv in the first round
    ASSERT_TRUE(run(estoniansAttack)) << "autoMode should have finished the siege";
    const Strings shown = messages();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "Kiviheitemasinad on otsas !");
    EXPECT_EQ(shown.back(), "Ründajad said otsa !");
    EXPECT_EQ(countText("Kiviheitemasinad on otsas !"), 1);
    // Plain, highlighted, left with Down, highlighted again by the second Up,
    // chosen, red.
    const std::vector<int> storm = itemColours("Pealetung");
    ASSERT_GE(storm.size(), 6u);
    EXPECT_EQ(std::vector<int>(storm.begin(), storm.begin() + 6), (std::vector<int>{1, 14, 1, 14, 1, 4}));
    EXPECT_GT(std::stoi(figure(timeAt)), 15);
    // Without engines the computer's void draws are drawn again.
    for (const char* engine : {"Piiramistornid", "Kiviheitemasinad"})
        for (int c : itemColours(engine)) EXPECT_NE(c, 4) << engine;
    EXPECT_EQ(state.battleResult, 1);
    EXPECT_EQ(state.battleEstonians, 0);
}

TEST_F(Siege, EscOnExhaustedTarStillAsksAgain) {
    // Fifty Tõrv, then Esc on Tõrv with none left: the message, and the
    // question again although autoMode is on; Kivid for round 51. In round 52
    // the computer's Tõrv is void and drawn again as Vesi, and the Esc waiting
    // in the script hands the orders back; then the player surrenders.
    start(clickDefence(1) + repeatLine("key Enter\n", 49) + "key Esc\n" + clickDefence(2) + "key Esc\n" +
          clickDefence(5));
    prepare(orderAttacks, 5000, 5000, 1, 1);
    force(repeatDraws({0, 0, 0}, 51));           // Pealetung, no giving up, no relief
    forceRandomDraws({0, 0, 0, 2, 0, 0, 0, 0});  // round 52 with its redrawn defence, round 53
    ASSERT_TRUE(run(orderAttacks)) << "the orders were not handed back";
    EXPECT_EQ(messages(), Strings{"Tõrv on otsas !"});
    const std::vector<int> tar = itemColours("Tõrv");
    EXPECT_EQ(std::count(tar.begin(), tar.end(), 4), 50);
    const std::vector<int> water = itemColours("Vesi");
    EXPECT_GE(std::count(water.begin(), water.end(), 4), 1);
    EXPECT_EQ(itemColours("Alistumine").back(), 4);
    EXPECT_EQ(state.battleResult, 1);
}

// While attacking, Esc or the right button turns autoMode on, only Esc turns it off.
struct Handover {
    const char* name;
    std::string script;
};

void PrintTo(const Handover& h, std::ostream* os) {
    *os << h.name;
}

class SiegeAttackHandover : public Siege, public ::testing::WithParamInterface<Handover> {};

TEST_P(SiegeAttackHandover, OnAndOffAgain) {
    // Round 1 hands over on Pealetung, the computer's rounds follow until the
    // Esc, and then the player gives up.
    start(GetParam().script + clickAttack(6));
    prepare(estoniansAttack, 1000, 1000, 5, 5);
    ASSERT_TRUE(run(estoniansAttack)) << "the orders were not handed back";
    EXPECT_GE(std::stoi(figure(timeAt)), 3);
    EXPECT_EQ(state.battleResult, 1);
    EXPECT_EQ(itemColours("Loobumine").back(), 4);
}

INSTANTIATE_TEST_SUITE_P(EscAndRightButton, SiegeAttackHandover,
                         ::testing::Values(Handover{"Esc, Esc", "key Esc\nkey Esc\n"},
                                           Handover{"right button, Esc",
                                                    "move 600 450\npress right\nrelease right\nkey Esc\n"}));

TEST_F(Siege, RightButtonWhileAttackingKeepsTheComputerOn) {
    // Handed over with Esc; the right button later changes nothing, so the
    // computer fights the siege to its end and the script's click is never asked for.
    start("key Esc\nmove 600 450\npress right\nrelease right\n" + clickAttack(6) + "wait 600000\n");
    prepare(estoniansAttack, 300, 300, 5, 5);
    ASSERT_TRUE(run(estoniansAttack));
    for (int c : itemColours("Loobumine")) EXPECT_NE(c, 4);
}

// While defending, Esc and the right button both turn autoMode on and off.
class SiegeDefenceHandover : public Siege, public ::testing::WithParamInterface<Handover> {};

TEST_P(SiegeDefenceHandover, OnAndOffAgain) {
    // Round 1 hands over, round 2 is the computer's and takes it back, round 3
    // the player surrenders.
    // Every draw 0: Pealetung, no giving up, the computer's Tõrv, no relief.
    start(GetParam().script + clickDefence(5));
    prepare(orderAttacks, 1000, 1000, 5, 5);
    force(repeatDraws({0}, 40));
    ASSERT_TRUE(run(orderAttacks)) << "the surrender was never asked for";
    EXPECT_GE(std::stoi(figure(timeAt)), 3);
    EXPECT_EQ(itemColours("Alistumine").back(), 4);
    EXPECT_EQ(state.battleResult, 1);
}

INSTANTIATE_TEST_SUITE_P(
    EscAndRightButton, SiegeDefenceHandover,
    ::testing::Values(Handover{"Esc, Esc", "key Esc\nkey Esc\n"},
                      Handover{"right button, right button",
                               "move 600 450\npress right\nrelease right\npress right\nrelease right\n"},
                      Handover{"right button, Esc", "move 600 450\npress right\nrelease right\nkey Esc\n"}));

// A press of the right button acts once, however long it is held: the next
// round, or the next order list, does not take it as a second press.
TEST_F(Siege, RightButtonHeldIntoTheNextListTakesTheOrdersBackForGood) {
    // Esc hands round 2 and on to the computer; the press is seen in round 3
    // and takes the orders back; round 4's list opens with it still held,
    // and then the player surrenders.
    start("key Esc\nmove 600 450\npress right\nwait 300\nrelease right\n" + clickDefence(5));
    prepare(orderAttacks, 1000, 1000, 5, 5);
    force(repeatDraws({0}, 40));
    ASSERT_TRUE(run(orderAttacks)) << "the surrender was never asked for";
    EXPECT_EQ(figure(timeAt), "4");
    EXPECT_EQ(itemColours("Alistumine").back(), 4);
    EXPECT_EQ(state.battleResult, 1);
}

TEST_F(Siege, RightButtonHeldIntoTheComputersRoundLeavesItTheOrders) {
    // The press ends round 1's list and is still down when the computer
    // answers round 2: the computer goes on to the end of the siege.
    start("move 600 450\npress right\nwait 300\nrelease right\nwait 100000000\n");
    prepare(orderAttacks, 300, 300, 5, 5);
    ASSERT_TRUE(run(orderAttacks)) << "the orders came back to the player";
    EXPECT_GT(std::stoi(figure(timeAt)), 3);
    for (int c : itemColours("Alistumine")) EXPECT_NE(c, 4);
}

// Long sieges left to the computer from the first round, over a few seeds so
// that hundreds of its orders are seen.
TEST_F(Siege, AttackingInAutoModeNeverGivesUpAndBringsNoRelief) {
    int rounds = 0;
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        start("key Esc\nwait 100000000\n", seed);
        prepare(estoniansAttack, 4000, 4000, 40, 40);
        ASSERT_TRUE(run(estoniansAttack));
        rounds += std::stoi(figure(timeAt));
        for (int c : itemColours("Loobumine")) EXPECT_NE(c, 4) << "seed " << seed;
        EXPECT_EQ(countText("Sakslastele tuli abiväge"), 0) << "seed " << seed;
        const auto defenders = figures(defendersAt);
        for (size_t i = 1; i < defenders.size(); ++i)
            EXPECT_LE(std::stoi(defenders[i]), std::stoi(defenders[i - 1])) << "the Order's men grew";
    }
    EXPECT_GT(rounds, 200);
}

TEST_F(Siege, DefendingInAutoModeNeverSurrenders) {
    int rounds = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        start("key Esc\nwait 100000000\n", seed);
        prepare(orderAttacks, 5000, 5000, 40, 40);
        ASSERT_TRUE(run(orderAttacks));
        rounds += std::stoi(figure(timeAt));
        for (int c : itemColours("Alistumine")) EXPECT_NE(c, 4) << "seed " << seed;
    }
    EXPECT_GT(rounds, 200);
}

TEST_F(Siege, ReliefRaisesTheOrderAboveItsStart) {
    // Pealetung, no giving up; relief with Random(500) = 199: 1000 - 20 + 299.
    start(clickDefence(1));
    prepare(orderAttacks, 1000, 1000, 5, 5);
    forceRandomDraws({0, 0, 1, 199, 0, 0});
    EXPECT_FALSE(run(orderAttacks));
    EXPECT_EQ(forcedDrawsLeft(), 0u);
    EXPECT_EQ(messages(), Strings{"Sakslastele tuli abiväge"});
    EXPECT_EQ(figure(attackersAt), "1279");
}

TEST_F(Siege, WindowTextsAndTheScreenGivenBack) {
    start(clickAttack(6));
    paintMap();
    prepare(estoniansAttack, 1234, 567, 8, 9);
    const auto before = screen();
    clearTrace();
    ASSERT_TRUE(run(estoniansAttack));
    EXPECT_EQ(screen(), before) << "closing the window gives the map back";

    struct Label {
        const char* text;
        int x, y, colour, size, justify;
    };
    for (const Label& l :
         {Label{"Linnuse Piiramine", 320, 125, 10, 3, CenterText},
          Label{"Ründajad:", 190, 160, 15, 1, LeftText}, Label{"Kaitsjad:", 365, 160, 15, 1, LeftText},
          Label{"Linnusest alles", 190, 325, 15, 1, LeftText}, Label{"Aeg:", 380, 325, 15, 1, LeftText},
          Label{"Kiviheitemasinad", 190, 220, 1, 1, LeftText},
          Label{"Alistumine", 365, 260, 1, 1, LeftText}}) {
        EXPECT_TRUE(
            drawnAs(l.text, {.x = l.x, .y = l.y, .colour = l.colour, .size = l.size, .horiz = l.justify}));
    }
    EXPECT_EQ(textsAt(200, 300).size(), 1u);
    EXPECT_EQ(textsAt(335, 300).size(), 1u);
    // Each figure first shows the start, then the single round.
    EXPECT_EQ(figures(attackersAt), (Strings{"1234", "1234"}));
    EXPECT_EQ(figures(defendersAt), (Strings{"567", "567"}));
    EXPECT_EQ(figures(towersAt), (Strings{"8", "8"}));
    EXPECT_EQ(figures(catapultsAt), (Strings{"9", "9"}));
    EXPECT_EQ(figures(tarAt).front(), "100");
    EXPECT_EQ(figures(timeAt), (Strings{"0", "1"}));
    EXPECT_EQ(figure(fortressAt), "100 %");
    for (const TextEvent& e : textLog()) {
        if (e.x == tarAt.x && e.y == tarAt.y) {
            EXPECT_EQ(e.horiz, RightText);
        }
    }
}

}  // namespace

// A siege from each side over the campaign map, caught while the player is
// asked for the second round's order. Figures keep to their bands and the
// other side's order of the round is the only red text in the window.
struct Shot {
    const char* file;
    uint8_t side;
    std::vector<uint32_t> draws;
    std::string firstOrder;
    int redTop;  // screen row of the red item
    int redLeft, redRight;
};

void PrintTo(const Shot& s, std::ostream* os) {
    *os << s.file;
}

class SiegeShots : public Siege, public ::testing::WithParamInterface<Shot> {};

TEST_P(SiegeShots, ReadClearly) {
    const Shot& c = GetParam();
    start(c.firstOrder + "shot " + c.file + "\n");
    paintMap();
    prepare(c.side, 850, 620, 3, 2);
    force(c.draws);
    EXPECT_FALSE(run(c.side));
    const std::string path = SIRVETU_BINARY_DIR "/test-shots/" + std::string(c.file);
    EXPECT_TRUE(std::filesystem::exists(path));

    struct Band {
        int x1, y1, x2, y2;
    };
    // The cleared bands of the eight figures, and the title.
    const Band bands[] = {{410, 185, 450, 205}, {410, 205, 450, 225}, {325, 205, 360, 225},
                          {325, 225, 360, 245}, {250, 305, 325, 325}, {385, 305, 460, 325},
                          {310, 330, 370, 350}, {425, 330, 455, 350}, {190, 125, 450, 160}};
    auto inBand = [&](int x, int y) {
        for (const Band& b : bands)
            if (x >= b.x1 && x <= b.x2 && y >= b.y1 && y <= b.y2) return true;
        return false;
    };
    int figurePixels = 0;
    int redPixels = 0;
    for (int y = 130; y <= 350; ++y) {
        for (int x = 190; x <= 450; ++x) {
            const int colour = getPixel(x, y);
            if (colour == 10) {
                ++figurePixels;
                EXPECT_TRUE(inBand(x, y)) << "figure ink outside its band at " << x << "," << y;
            }
            if (colour == 4) {
                ++redPixels;
                EXPECT_TRUE(y >= c.redTop && y <= c.redTop + 26 && x >= c.redLeft && x <= c.redRight)
                    << "red outside the order of the round at " << x << "," << y;
            }
        }
    }
    EXPECT_GT(figurePixels, 200);
    EXPECT_GT(redPixels, 30);
}

INSTANTIATE_TEST_SUITE_P(
    BothSides, SiegeShots,
    ::testing::Values(
        // Piiramistornid against the drawn Tuli; the Tuli stays red while the
        // player chooses again.
        Shot{"siege_attack.png", estoniansAttack, {1}, clickAttack(2), 240, 365, 450},
        // Piiramistornid answered with Kivid, then the Order's Kiviheitemasinad.
        Shot{"siege_defend.png", orderAttacks, {1, 0, 0, 2, 0}, clickDefence(2), 220, 190, 340}));
