// SPDX-License-Identifier: GPL-3.0-or-later
// The purchase window and the placing of fortresses.
#include "actions/buying.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <ostream>
#include <vector>

#include "campaign/campaign_fixture.h"
#include "pc/trace.h"
#include "program/testing.h"

namespace {

// Soldiers, catapults, siege towers, ships, fortresses.
using Goods = std::array<uint16_t, 5>;

// Colour of the stand-in fortress marker; nothing else on the map uses it.
constexpr int fortressColour = 11;

const char* const noMoreSites = "Rohkem linnuseid ei saa ehitada";
const char* const notASite = "Sinna ei saa linnust ehitada !";
const char* const alreadyBuilt = "Seal on linnus juba olemas !";

// Runs the purchase window on a painted map with a one-colour fortress marker, so that a marker
// can be found by counting pixels.
class BuyMenu : public CampaignScreen {
protected:
    void SetUp() override {
        // The marker image is a global shared with other tests, so its contents are kept here and
        // put back in TearDown.
        std::memcpy(savedFortress_, fortressMarkerImage, sizeof fortressMarkerImage);
        // One byte is one pixel, so the whole image takes this colour. None is left at the
        // transparent 0, and a drawn marker covers its full 30 by 25 pixels.
        std::memset(fortressMarkerImage, fortressColour, sizeof fortressMarkerImage);
    }
    void TearDown() override {
        CampaignScreen::TearDown();
        std::memcpy(fortressMarkerImage, savedFortress_, sizeof fortressMarkerImage);
    }

    // Call this before setting money or goods, since it zeroes the money after painting the map.
    // With monthOver at 0, a 1 found after the run was set by the window.
    void open(const std::string& script) {
        start(script);
        paintMap();
        state.money = 0;
        state.monthOver = 0;
    }
    void put(const Goods& g) {
        state.armySoldiers = g[0];
        state.armyCatapults = g[1];
        state.armySiegeTowers = g[2];
        state.ships = g[3];
        // The state keeps this count in one byte, so a fortress figure above 255 would wrap.
        state.fortressCount = static_cast<uint8_t>(g[4]);
    }
    // Same order as put, so that one comparison covers all five counts.
    Goods goods() const {
        return {state.armySoldiers, state.armyCatapults, state.armySiegeTowers, state.ships,
                state.fortressCount};
    }

    // The three fortress messages in the order they were shown.
    static std::vector<std::string> fortressMessages() {
        // Only texts drawn where the status line stands are taken. They are compared in code page
        // 437 but returned in UTF-8, so that the cases can name the constants above.
        std::vector<std::string> shown;
        for (const TextEvent& e : textLog())
            for (const char* m : {noMoreSites, notASite, alreadyBuilt})
                if (e.x == 45 && e.y == 410 && e.text == cp437(m)) shown.push_back(m);
        return shown;
    }

    // The stand-in marker's pixels in the county's marker box.
    static int fortressPixels(int county) {
        // Marker positions are 20 less than screen coordinates both ways. The inclusive box from
        // +20 to +49 and from +20 to +44 holds 30 * 25 = 750 pixels.
        const Point& at = fortressMarkerPos[county];
        return countColour(at.x + 20, at.y + 20, at.x + 49, at.y + 44, fortressColour);
    }

private:
    uint8_t savedFortress_[25][30]{};
};

// One visit to the window: what the player has on entering, the keys, and what must be left on
// closing.
struct Purchase {
    const char* what;
    int16_t money;
    Goods before;
    std::string script;  // must end with the window closed
    int16_t moneyAfter;
    Goods after;
};

// GoogleTest finds this by argument type and names a failing case by its text instead of dumping
// the struct's bytes.
void PrintTo(const Purchase& p, std::ostream* os) {
    *os << p.what;
}

class Purchases : public BuyMenu, public ::testing::WithParamInterface<Purchase> {};

TEST_P(Purchases, MoneyAndCountsAfterClosing) {
    const Purchase& p = GetParam();
    open(p.script);
    // Set after open, which would put the money back to 0.
    state.money = p.money;
    put(p.before);
    // A script that runs out with the window still open gives false. The checks below expect a
    // closed window, so the test stops here.
    ASSERT_TRUE(runToEnd([&] { buyMenu(state); })) << "the window did not close";
    EXPECT_EQ(state.money, p.moneyAfter);
    EXPECT_EQ(goods(), p.after);
    EXPECT_EQ(state.monthOver, 1);
    // This heading belongs to the county choice, which none of these cases may open, not even Left
    // on the fortress row.
    EXPECT_EQ(countText("Vali maa"), 0);
}

// From row 1, Up reaches "Jätkamine".
const std::string leave = "key Up\nkey Enter\n";
// From row k, the Downs that reach "Jätkamine".
std::string leaveFrom(int row) {
    // For rows 1 to 5 of six: from row 2 it is four Downs and Enter.
    return "key Down " + std::to_string(6 - row) + "\nkey Enter\n";
}
// Starts from row 1, where no Down is needed. buyOn(3) is two Downs, Right, then three Downs and
// Enter to leave.
std::string buyOn(int row) {
    return (row > 1 ? "key Down " + std::to_string(row - 1) + "\n" : std::string()) + "key Right\n" +
           leaveFrom(row);
}

// Each price is tried exactly and one short of it: 5, 50, 100 and 150. In the last case 17 pays
// for three soldiers, leaving 12, 7 and then 2; the fourth and fifth Right must change nothing.
INSTANTIATE_TEST_SUITE_P(
    Prices, Purchases,
    ::testing::Values(
        Purchase{
            "money equal to a soldier's price buys one", 5, {0, 0, 0, 0, 3}, buyOn(1), 0, {1, 0, 0, 0, 3}},
        Purchase{"one less buys no soldier", 4, {0, 0, 0, 0, 3}, buyOn(1), 4, {0, 0, 0, 0, 3}},
        Purchase{"a catapult for exactly 50", 50, {0, 2, 0, 0, 3}, buyOn(2), 0, {0, 3, 0, 0, 3}},
        Purchase{"no catapult for 49", 49, {0, 2, 0, 0, 3}, buyOn(2), 49, {0, 2, 0, 0, 3}},
        Purchase{"a siege tower for exactly 100", 100, {0, 0, 0, 0, 3}, buyOn(3), 0, {0, 0, 1, 0, 3}},
        Purchase{"no siege tower for 99", 99, {0, 0, 0, 0, 3}, buyOn(3), 99, {0, 0, 0, 0, 3}},
        Purchase{"a ship for exactly 150", 150, {0, 0, 0, 1, 3}, buyOn(4), 0, {0, 0, 0, 2, 3}},
        Purchase{"no ship for 149", 149, {0, 0, 0, 1, 3}, buyOn(4), 149, {0, 0, 0, 1, 3}},
        // A signed money read as unsigned would be rich here.
        Purchase{"debt buys nothing", -1, {0, 0, 0, 0, 3}, buyOn(1), -1, {0, 0, 0, 0, 3}},
        Purchase{"deep debt buys no ship", -32768, {0, 0, 0, 0, 3}, buyOn(4), -32768, {0, 0, 0, 0, 3}},
        Purchase{"buying stops when the money runs out",
                 17,
                 {0, 0, 0, 0, 3},
                 "key Right 5\n" + leave,
                 2,
                 {3, 0, 0, 0, 3}}));

// Selling pays the buying price and stops at zero: three Lefts on two siege towers bring 200, not
// 300. The last two cases guard the number ranges. 32765 + 5 would pass the 32767 a signed 16-bit
// treasury holds, and a 65536th soldier would wrap the count to 0, so both must leave money and
// count alone.
INSTANTIATE_TEST_SUITE_P(
    Sales, Purchases,
    ::testing::Values(
        Purchase{"soldiers from before the visit sell at full price, down to 0",
                 0,
                 {3, 0, 0, 0, 3},
                 "key Left 5\n" + leave,
                 15,
                 {0, 0, 0, 0, 3}},
        Purchase{
            "engines and ships sell at full price",
            10,
            {0, 1, 2, 2, 3},
            "key Down\nkey Left\nkey Down\nkey Left 3\nkey Down\nkey Left\nkey Down\nkey Down\nkey Enter\n",
            10 + 50 + 200 + 150,
            {0, 0, 0, 1, 3}},
        Purchase{"sold and bought again in one visit",
                 40,
                 {2, 0, 0, 0, 3},
                 "key Left 2\nkey Down\nkey Right\n" + leaveFrom(2),
                 0,
                 {0, 1, 0, 0, 3}},
        Purchase{"fortresses are not sold",
                 0,
                 {0, 0, 0, 0, 3},
                 "key Down 4\nkey Left 2\n" + leaveFrom(5),
                 0,
                 {0, 0, 0, 0, 3}},
        Purchase{"a sale the treasury cannot hold is refused",
                 32765,
                 {1, 0, 0, 0, 3},
                 "key Left\n" + leave,
                 32765,
                 {1, 0, 0, 0, 3}},
        Purchase{"a count at its limit is not paid for again",
                 100,
                 {65535, 0, 0, 0, 3},
                 "key Right\n" + leave,
                 100,
                 {65535, 0, 0, 0, 3}}));

// A held press acts at 0 and 400 ms, then every 66 ms up to 994: eleven times in a second. Money
// of 50 covers ten soldiers, so the eleventh finds none left; four ships bring 4 * 150 = 600 and
// the further requests nothing. The press also moves the highlight to its row, which is why the
// ships' case leaves from row 4.
INSTANTIATE_TEST_SUITE_P(
    Closing, Purchases,
    ::testing::Values(
        Purchase{"closing at once changes nothing", 300, {7, 1, 1, 1, 3}, leave, 300, {7, 1, 1, 1, 3}},
        Purchase{"Left and Right on Jätkamine do nothing",
                 1000,
                 {7, 1, 1, 1, 3},
                 "key Up\nkey Left\nkey Right\nkey Enter\n",
                 1000,
                 {7, 1, 1, 1, 3}},
        // The Right after each would be lost if the window had closed.
        Purchase{"Esc, the right button and Enter on a row do not close",
                 15,
                 {0, 0, 0, 0, 3},
                 "key Esc\nkey Right\npress right\nrelease right\nkey Right\nkey Enter\nkey Right\n" + leave,
                 0,
                 {3, 0, 0, 0, 3}},
        Purchase{"a click on Jätkamine closes", 0, {0, 0, 0, 0, 3}, "click 150 432\n", 0, {0, 0, 0, 0, 3}},
        // Held for a second the button asks eleven times.
        Purchase{"a held press right of the soldiers buys until the money is gone",
                 50,
                 {0, 0, 0, 0, 3},
                 "move 250 335\npress left\nwait 1000\nrelease left\n" + leave,
                 0,
                 {10, 0, 0, 0, 3}},
        Purchase{"a held press left of the ships sells every ship",
                 0,
                 {0, 0, 0, 4, 3},
                 "move 50 395\npress left\nwait 1000\nrelease left\n" + leaveFrom(4),
                 600,
                 {0, 0, 0, 0, 3}}));

// One visit that tries to place fortresses: the messages in order, the counties built in, and the
// money left.
struct Fortress {
    const char* what;
    // Alters the campaign after open has prepared it; null where the starting position will do.
    void (*setup)(CampaignState&);
    int16_t money;
    std::string script;  // from row 1, must end with the window closed
    std::vector<std::string> messages;
    // Counts every opening of the choice, so a refused county that makes the player choose again
    // adds one.
    int picks;  // county choices opened
    std::vector<int> placed;
    int16_t moneyAfter;
};

void PrintTo(const Fortress& f, std::ostream* os) {
    *os << f.what;
}

class Fortresses : public BuyMenu, public ::testing::WithParamInterface<Fortress> {};

TEST_P(Fortresses, PlacedPaidAndCounted) {
    const Fortress& f = GetParam();
    open(f.script);
    state.money = f.money;
    if (f.setup) f.setup(state);
    // Taken after setup, so that the case's own changes are not mistaken for the window's.
    const CampaignState before = state;
    ASSERT_TRUE(runToEnd([&] { buyMenu(state); })) << "the window did not close";

    EXPECT_EQ(fortressMessages(), f.messages);
    EXPECT_EQ(countText("Vali maa"), f.picks);
    EXPECT_EQ(state.money, f.moneyAfter);
    // The count must grow by exactly the fortresses placed, in step with the counties' flags
    // checked below.
    EXPECT_EQ(state.fortressCount, before.fortressCount + f.placed.size());
    for (int c = 1; c <= countyCount; ++c) {
        const bool placed = std::find(f.placed.begin(), f.placed.end(), c) != f.placed.end();
        // Counties not listed must keep the flag they had, so a fortress put in the wrong place
        // fails twice: where it stands and where it is missing.
        EXPECT_EQ(state.counties[c].hasFortress, placed ? 1 : before.counties[c].hasFortress)
            << "county " << c;
        // Building never changes hands: a county the Order holds stays the Order's after a
        // fortress is placed there.
        EXPECT_EQ(state.counties[c].owner, before.counties[c].owner) << "county " << c;
    }
    EXPECT_EQ(state.monthOver, 1);
}

// The army stands in Sakala, where every choice starts. By the arrows from there:
// Ugandi Down; Alempois Up; Vaiga Down Up Up; Harjumaa Up Up; Saaremaa Left Left.
const std::string toFortresses = "key Down 4\nkey Right\n";
// From row 5, where the highlight still stands after a choice or a refusal, one Down reaches the
// last row.
const std::string fromFortresses = "key Down\nkey Enter\n";

void orderHoldsUgandi(CampaignState& s) {
    s.counties[14].owner = ownerOrder;
}
void everySiteBuilt(CampaignState& s) {
    // Only the counties' flags are set. The stored fortress count stays as it was, so the refusal
    // this setup is for cannot come from a raised count.
    for (int c = 1; c <= countyCount; ++c)
        if (fortressSite[c]) s.counties[c].hasFortress = 1;
}
// Only a damaged saved game has a fortress where none may stand.
void fortressInAlempois(CampaignState& s) {
    // County 7 is no site, yet now has a fortress, so both refusals apply to it and both messages
    // are expected in turn.
    s.counties[7].hasFortress = 1;
}

// A fortress costs 500, taken only when one is placed: 499 opens no choice, and a cancelled or
// refused one leaves the money alone. Each new choice starts from Sakala again, so the second path
// in "two in one visit" is counted from there and not from Ugandi. In the last case six fortresses
// join the three already standing; the seventh Right gets the message without a choice, leaving
// 32767 - 3000 = 29767.
INSTANTIATE_TEST_SUITE_P(
    Sites, Fortresses,
    ::testing::Values(
        Fortress{"a free site",
                 nullptr,
                 1000,
                 toFortresses + "key Down\nkey Enter\n" + fromFortresses,
                 {},
                 1,
                 {14},
                 500},
        Fortress{"exactly the price",
                 nullptr,
                 500,
                 toFortresses + "key Down\nkey Enter\n" + fromFortresses,
                 {},
                 1,
                 {14},
                 0},
        Fortress{"a county the Order holds",
                 orderHoldsUgandi,
                 500,
                 toFortresses + "key Down\nkey Enter\n" + fromFortresses,
                 {},
                 1,
                 {14},
                 0},
        Fortress{"one short of the price opens no choice",
                 nullptr,
                 499,
                 toFortresses + fromFortresses,
                 {},
                 0,
                 {},
                 499},
        Fortress{"a cancelled choice costs nothing",
                 nullptr,
                 900,
                 toFortresses + "key Esc\n" + fromFortresses,
                 {},
                 1,
                 {},
                 900},
        Fortress{"not a site: chosen again, then cancelled",
                 nullptr,
                 900,
                 toFortresses + "key Up\nkey Enter\nkey Esc\n" + fromFortresses,
                 {notASite},
                 2,
                 {},
                 900},
        Fortress{"already built: chosen again, then a free site",
                 nullptr,
                 900,
                 toFortresses + "key Enter\nkey Down\nkey Enter\n" + fromFortresses,
                 {alreadyBuilt},
                 2,
                 {14},
                 400},
        Fortress{"both messages for a fortress off the sites",
                 fortressInAlempois,
                 900,
                 toFortresses + "key Up\nkey Enter\nkey Esc\n" + fromFortresses,
                 {notASite, alreadyBuilt},
                 2,
                 {},
                 900},
        Fortress{"no free site left",
                 everySiteBuilt,
                 900,
                 toFortresses + fromFortresses,
                 {noMoreSites},
                 0,
                 {},
                 900},
        Fortress{"two in one visit",
                 nullptr,
                 1000,
                 toFortresses + "key Down\nkey Enter\nkey Right\nkey Down\nkey Up\nkey Up\nkey Enter\n" +
                     fromFortresses,
                 {},
                 2,
                 {14, 10},
                 0},
        Fortress{
            "every site filled, then no tenth",
            nullptr,
            32767,
            toFortresses + "key Left 2\nkey Enter\nkey Right\nkey Up 2\nkey Enter\n" +
                "key Right\nkey Up 2\nkey Right\nkey Enter\nkey Right\nkey Up 2\nkey Right 2\nkey Enter\n" +
                "key Right\nkey Down\nkey Up 2\nkey Enter\nkey Right\nkey Down\nkey Enter\nkey Right\n" +
                fromFortresses,
            {noMoreSites},
            6,
            {1, 4, 5, 6, 10, 14},
            32767 - 6 * 500}));

// A screen point that picks the county: the boxes overlap and the last one holding a point wins.
Point clickPoint(int county) {
    // Searches outward from the middle of the county's box in growing squares, so the point found
    // is among the nearest to the middle that no later box covers.
    const Box& b = countyHitBox[county];
    const int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
    for (int r = 0; r < 60; ++r)
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                const int x = cx + dx, y = cy + dy;
                // A point outside the county's own box can never pick it.
                if (x < b.left || x > b.right || y < b.top || y > b.bottom) continue;
                int last = 0;
                // Runs through all the counties without stopping at the first hit, because a later
                // box takes the point from an earlier one.
                for (int k = 1; k <= countyCount; ++k) {
                    const Box& o = countyHitBox[k];
                    if (x >= o.left && x <= o.right && y >= o.top && y <= o.bottom) last = k;
                }
                // The boxes share the marker positions' offset, so 20 is added both ways to get
                // the screen point a click needs.
                if (last == county) return {static_cast<int16_t>(x + 20), static_cast<int16_t>(y + 20)};
            }
    // Marks the test as failed but goes on, as a function that returns a value cannot use the
    // ASSERT macros.
    ADD_FAILURE() << "no point picks county " << county;
    return {0, 0};
}

// Opens the window once for each county and expects a fortress exactly where the site table has
// one.
TEST_F(BuyMenu, EverySiteCountyTakesAFortressAndNoOtherDoes) {
    for (int c = 1; c <= countyCount; ++c) {
        // Chosen with the mouse: a click moves the choice, a second confirms it.
        const Point p = clickPoint(c);
        const int x = p.x, y = p.y;
        const std::string at = "click " + std::to_string(x) + " " + std::to_string(y) + "\n";
        // One script serves both outcomes. After a refusal the choice opens again and Esc cancels
        // it; after a purchase the window is back, where Esc does nothing.
        open(toFortresses + at + at + "key Esc\n" + fromFortresses);
        state.money = 500;
        // Clears the fortresses of the starting position too, so that those sites are free to be
        // tried like the rest.
        for (int k = 1; k <= countyCount; ++k) state.counties[k].hasFortress = 0;
        ASSERT_TRUE(runToEnd([&] { buyMenu(state); })) << "county " << c;
        // The table's value is itself the expected flag, 1 for a site and 0 for any other county.
        EXPECT_EQ(state.counties[c].hasFortress, fortressSite[c]) << "county " << c;
        EXPECT_EQ(state.money, fortressSite[c] ? 0 : 500) << "county " << c;
        EXPECT_EQ(fortressMessages(),
                  fortressSite[c] ? std::vector<std::string>{} : std::vector<std::string>{notASite})
            << "county " << c;
    }
}

TEST_F(BuyMenu, TheFortressMarkerAppearsOnTheMapAndTheWindowComesBack) {
    // These keys end with the county choice open; the refill below supplies the rest when they run
    // out.
    open(toFortresses);
    state.money = 600;
    // The stand-in markers of Läänemaa, Revala and Sakala and nothing else in their colour.
    ASSERT_EQ(countColour(0, 0, screenWidth - 1, screenHeight - 1, fortressColour), 3 * 30 * 25);
    // The map before the window opens, the reference for both comparisons below.
    const std::vector<uint8_t> map = screen();
    std::vector<uint8_t> choosing;
    std::vector<uint8_t> windowAfter;
    int refills = 0;
    // Called when the script has run out and the game waits for input, which gives a look at the
    // screen in mid-visit. The order of the calls is the order of the stages.
    setScriptRefill([&]() -> std::string {
        switch (++refills) {
            case 1:  // the county choice is waiting
                choosing = screen();
                return "key Down\nkey Enter\n";
            case 2:  // the window is back, the fortress bought
                windowAfter = screen();
                return fromFortresses;
            default:
                return "";
        }
    });
    const bool closed = runToEnd([&] { buyMenu(state); });
    // The refill holds references to this test's locals, so it is removed before an ASSERT can
    // leave the function.
    setScriptRefill(nullptr);
    ASSERT_TRUE(closed);
    ASSERT_EQ(refills, 2);

    // While the player chooses, the map shows where the window was.
    EXPECT_LT(countColour(60, 330, 240, 430, 3), 100);
    {
        // The area compared is 181 by 101 pixels, 18281 in all, and more than 16452 of them must
        // equal the map: nine tenths, not every one.
        int same = 0;
        for (int y = 330; y <= 430; ++y)
            for (int x = 60; x <= 240; ++x) same += choosing[y * screenWidth + x] == map[y * screenWidth + x];
        EXPECT_GT(same, 181 * 101 * 9 / 10);
    }
    // The window is back after the choice.
    EXPECT_GT(std::count(windowAfter.begin() + 330 * screenWidth, windowAfter.begin() + 430 * screenWidth, 3),
              5000);

    // On the map after closing: Ugandi's marker, the others untouched.
    EXPECT_EQ(fortressPixels(14), 30 * 25);
    const std::vector<uint8_t> after = screen();
    const Point& at = fortressMarkerPos[14];
    int changed = 0;
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < screenWidth; ++x) {
            // The new marker's 30 by 25 box, with the same offset of 20 as in fortressPixels.
            const bool marker = x >= at.x + 20 && x < at.x + 50 && y >= at.y + 20 && y < at.y + 45;
            // The right-hand panel shows the money, which the purchase changes, so it is left out
            // of the comparison.
            const bool panel = x >= 530;
            if (!marker && !panel) changed += after[y * screenWidth + x] != map[y * screenWidth + x];
        }
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(state.counties[14].hasFortress, 1);
}

TEST_F(BuyMenu, WindowShowsPricesCountsAndItems) {
    // With no keys the window stays as it was first drawn, and the run ends with it open.
    open("");
    state.money = 1234;
    put({40, 2, 1, 3, 3});
    ASSERT_FALSE(runToEnd([&] { buyMenu(state); }));  // left open: the script ran out

    EXPECT_TRUE(drawnAs("Ost-müük", {.x = 150, .y = 270, .colour = 15, .size = 2, .horiz = CenterText}));
    EXPECT_TRUE(drawnAs("Hind                Malev", {.x = 40, .y = 300, .horiz = LeftText}));

    const char* const items[] = {"Sõdur", "Kiviheitemasin", "Piiramistorn", "Laev", "Linnus", "Jätkamine"};
    const char* const prices[] = {"5", "50", "100", "150", "500"};
    const char* const counts[] = {"40", "2", "1", "3", "3"};
    for (int row = 1; row <= 6; ++row) {
        // Rows stand where the buying menu's layout puts them: the first at 320, the sixth at 420.
        const int y = 300 + 20 * row;
        EXPECT_TRUE(drawnAs(items[row - 1], {.x = 150, .y = y, .horiz = CenterText}));
        // The last row only closes the window and has neither a price nor a count.
        if (row == 6) {
            EXPECT_TRUE(textsAt(40, y).empty());
            EXPECT_TRUE(textsAt(265, y).empty());
            continue;
        }
        // Exactly one text may have been drawn here, and the next lines read element 0, so the
        // size is asserted first.
        ASSERT_EQ(textsAt(40, y).size(), 1u) << "row " << row;
        EXPECT_EQ(textsAt(40, y)[0].text, prices[row - 1]);
        EXPECT_EQ(textsAt(40, y)[0].colour, 1);
        EXPECT_EQ(textsAt(40, y)[0].horiz, LeftText);
        ASSERT_EQ(textsAt(265, y).size(), 1u) << "row " << row;
        EXPECT_EQ(textsAt(265, y)[0].text, counts[row - 1]);
        EXPECT_EQ(textsAt(265, y)[0].colour, 1);
        EXPECT_EQ(textsAt(265, y)[0].size, 1);
        // Set from the right, so that counts of different lengths end at the same x.
        EXPECT_EQ(textsAt(265, y)[0].horiz, RightText);
    }
    // The panel's money may be drawn more than once, so the last text counts; back() needs at
    // least one.
    ASSERT_FALSE(textsAt(583, 40).empty());
    EXPECT_EQ(textsAt(583, 40).back().text, "1234");
    // The first row is highlighted.
    EXPECT_EQ(textsAt(150, 320).back().colour, 14);
}

// Looks at the state in mid-visit, between the purchases and the closing, to tell what changes at
// once from what waits.
TEST_F(BuyMenu, MoneyChangesAtOnceAndTheArmyOnlyOnClosing) {
    // From 20, two soldiers cost 10 and the catapult sold brings 50, which makes 60.
    open("key Right 2\nkey Down\nkey Left\n");
    state.money = 20;
    put({0, 1, 0, 0, 3});
    bool looked = false;
    setScriptRefill([&]() -> std::string {
        // Only the first call looks and leaves the window; a later one adds no keys.
        if (looked) return "";
        looked = true;
        EXPECT_EQ(state.money, 60);
        // The army is still as put set it, though the window already shows 2 soldiers and 0
        // catapults. The extra brackets keep the macro from splitting the list at its commas.
        EXPECT_EQ(goods(), (Goods{0, 1, 0, 0, 3}));
        EXPECT_EQ(textsAt(583, 40).back().text, "60");
        // The panel's soldier count has not been drawn yet; it appears only after closing.
        EXPECT_TRUE(textsAt(583, 80).empty());
        EXPECT_EQ(textsAt(265, 320).back().text, "2");
        EXPECT_EQ(textsAt(265, 340).back().text, "0");
        // The highlight stands on the catapults after the sale, so the way out is counted from row
        // 2.
        return leaveFrom(2);
    });
    const bool closed = runToEnd([&] { buyMenu(state); });
    setScriptRefill(nullptr);
    ASSERT_TRUE(looked);
    ASSERT_TRUE(closed);
    EXPECT_EQ(goods(), (Goods{2, 0, 0, 0, 3}));
    ASSERT_FALSE(textsAt(583, 80).empty());
    EXPECT_EQ(textsAt(583, 80).back().text, "2");
}

// Compares a count reached by a key press with the same count drawn in a fresh window, once
// growing by a digit and once losing one.
TEST_F(BuyMenu, ANumberIsErasedBeforeTheNextIsDrawn) {
    // 9 -> 10 and 100 -> 99 soldiers leave no stale digit behind.
    for (uint16_t from : {uint16_t{9}, uint16_t{100}}) {
        const uint16_t to = from == 9 ? uint16_t{10} : uint16_t{99};
        open("");
        state.money = 1000;
        // The reference: the window opened with the final count already in place.
        put({to, 0, 0, 0, 3});
        ASSERT_FALSE(runToEnd([&] { buyMenu(state); }));
        const std::vector<uint8_t> fresh = screen();
        open(from == 9 ? "key Right\n" : "key Left\n");
        state.money = 1000;
        put({from, 0, 0, 0, 3});
        ASSERT_FALSE(runToEnd([&] { buyMenu(state); }));
        const std::vector<uint8_t> moved = screen();
        int differ = 0;
        // The box holds the first row's count, which ends at x 265. The money differs between the
        // two runs, but it stands on the panel, outside the box.
        for (int y = 325; y <= 344; ++y)
            for (int x = 190; x <= 270; ++x)
                differ += moved[y * screenWidth + x] != fresh[y * screenWidth + x];
        EXPECT_EQ(differ, 0) << from << " -> " << to;
    }
}

TEST_F(BuyMenu, ClosingGivesTheMapBackWithAnEmptyStatusLine) {
    open("key Right\n" + leave);
    state.money = 100;
    showMoney(state);
    showArmy(state);
    // Taken while the status line is still empty. The greeting is shown only afterwards, so an
    // equal picture at the end proves that the window cleared it.
    const std::vector<uint8_t> map = screen();
    showStatus(cp437("Tere tulemast !"));
    ASSERT_TRUE(runToEnd([&] { buyMenu(state); }));
    const std::vector<uint8_t> after = screen();
    int changed = 0;
    // Covers the full height left of the panel, the status line included; the panel's numbers are
    // checked by their text instead.
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < 530; ++x) changed += after[y * screenWidth + x] != map[y * screenWidth + x];
    EXPECT_EQ(changed, 0);
    // One soldier bought from 100 leaves 95, and the panel must show it along with the new soldier
    // count.
    EXPECT_EQ(textsAt(583, 40).back().text, "95");
    EXPECT_EQ(textsAt(583, 80).back().text, std::to_string(state.armySoldiers));
}

}  // namespace
