// SPDX-License-Identifier: GPL-3.0-or-later
// The first year played through the real program as a player would: men
// taken from Sakala and bought, two marches, a raid into the Order's land,
// the fleet fetching the army to a foreign shore, a raid there, and home.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pc/trace.h"
#include "program/run_program.h"
#include "support/harness.h"

namespace {

long sakalaSoldiers(const std::string& json) {
    size_t at = json.find("\"counties\":");
    for (int c = 1; c <= 13 && at != std::string::npos; ++c) at = json.find("\"soldiers\":", at + 1);
    return at == std::string::npos ? -1 : std::stol(json.substr(at + 11));
}

TEST(FirstYear, ThePlayersActionsCarryThroughTheYear) {
    const std::string dir = scratchDir("year");
    const std::string shots = dir + "/shots";
    std::filesystem::create_directories(shots);
    const std::string script = std::string(SIRVETU_SOURCE_DIR) + "/tests/e2e/scripts/first_year.txt";
    keepTrace(true);
    const int code = runProgram({"sirvetu", "--headless", "--script", script, "--shots", shots, "--data",
                                 SIRVETU_DATA_DIR, "--save-dir", dir + "/save", "--seed", "1205"});
    ASSERT_EQ(code, 0);
    auto dump = [&](const char* name) { return readTextFile(shots + "/" + name + ".json"); };

    // January: 150 of Sakala's 180 joined the one man, 100 more were bought
    // for 500 of the 1000, and buying ended the month.
    const std::string jan = dump("jan");
    EXPECT_EQ(jsonNumber(jan, "month"), 2);
    EXPECT_EQ(jsonNumber(jan, "armySoldiers"), 251);
    // February's income is paid in steps of five.
    const long spent = 1000 + jsonNumber(jan, "income") - jsonNumber(jan, "money");
    EXPECT_GE(spent, 496) << jan;
    EXPECT_LE(spent, 500) << jan;
    EXPECT_GE(sakalaSoldiers(jan), 30);  // and the month's recruits
    EXPECT_LT(sakalaSoldiers(jan), 50);

    // February: two marches, to Ugandi and back, and a raid that came home
    // with its loot paid.
    const std::string marched = dump("feb-marched");
    EXPECT_EQ(jsonNumber(marched, "marchCount"), 2);
    EXPECT_EQ(jsonNumber(marched, "armyCounty"), 13);
    const std::string raided = dump("feb-raided");
    EXPECT_EQ(jsonNumber(raided, "month"), 2);
    EXPECT_GT(jsonNumber(raided, "money"), jsonNumber(marched, "money"));
    EXPECT_LT(jsonNumber(raided, "armySoldiers"), 251);
    EXPECT_GT(jsonNumber(raided, "armySoldiers"), 0);
    EXPECT_EQ(jsonNumber(raided, "raidMarkerX"), 274);
    EXPECT_EQ(jsonNumber(raided, "raidMarkerY"), 302);

    // March: ashore on the foreign shore 17 after two voyages, a raid there,
    // then back aboard and ashore in Sakala after the third.
    const std::string abroad = dump("mar-raided");
    EXPECT_EQ(jsonNumber(abroad, "armyCounty"), 17);
    EXPECT_EQ(jsonNumber(abroad, "fleetPosition"), 17);
    EXPECT_EQ(jsonNumber(abroad, "armyOnShips"), 0);
    EXPECT_EQ(jsonNumber(abroad, "voyageCount"), 2);
    EXPECT_GT(jsonNumber(abroad, "money"), jsonNumber(raided, "money"));
    const std::string home = dump("mar");
    EXPECT_EQ(jsonNumber(home, "month"), 4);
    EXPECT_EQ(jsonNumber(home, "armyCounty"), 13);
    EXPECT_EQ(jsonNumber(home, "fleetPosition"), 13);
    EXPECT_EQ(jsonNumber(home, "armyOnShips"), 0);
    EXPECT_EQ(jsonNumber(home, "voyageCount"), 3);

    const std::string next = dump("jan1206");
    EXPECT_EQ(jsonNumber(next, "year"), 1206);
    EXPECT_EQ(jsonNumber(next, "month"), 1);
    EXPECT_EQ(jsonNumber(next, "orderConquered"), 0);
    for (const char* shot : {"01-transfer.png", "02-buying.png", "03-raid.png", "04-voyage.png",
                             "05-landed.png", "06-raid-abroad.png", "07-home.png", "08-january-1206.png"})
        EXPECT_TRUE(std::filesystem::exists(shots + "/" + shot)) << shot;

    // What the player read on the way.
    for (const char* text : {"Vägede ülekanne", "Ost-müük", "Saak", "Meresõit", "Malev on laevadel"})
        EXPECT_NE(findText(text), nullptr) << text;
}

// A game that no test asks about keeps no record of its texts and tones: in
// a long game that record would only grow.
TEST(FirstYear, PlayedWithoutATestAskingLeavesNoTrace) {
    const std::string script = std::string(SIRVETU_SOURCE_DIR) + "/tests/e2e/scripts/first_year.txt";
    auto play = [&](const std::string& dir) {
        return runProgram({"sirvetu", "--headless", "--script", script, "--shots", dir, "--data",
                           SIRVETU_DATA_DIR, "--save-dir", dir + "/save", "--seed", "1205"});
    };
    ASSERT_EQ(play(scratchDir("unasked")), 0);
    EXPECT_TRUE(textLog().empty()) << textLog().size() << " texts kept";
    EXPECT_TRUE(toneLog().empty()) << toneLog().size() << " tones kept";

    // The same year, asked for: there was something to keep.
    keepTrace(true);
    ASSERT_EQ(play(scratchDir("asked")), 0);
    EXPECT_FALSE(textLog().empty());
    EXPECT_FALSE(toneLog().empty());
}

}  // namespace
