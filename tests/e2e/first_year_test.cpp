// The first year played through the real program as a player would: men
// taken from Sakala and bought, two marches, a raid into the Order's land,
// the fleet fetching the army to a foreign shore, a raid there, and home.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "campaign/startup.h"
#include "support/harness.h"

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A whole-number field of a state dump; the county array comes last, so the
// first match is the campaign's own field.
long field(const std::string& json, const std::string& name) {
    const std::string key = "\"" + name + "\":";
    const size_t at = json.find(key);
    if (at == std::string::npos) return -999999;
    return std::stol(json.substr(at + key.size()));
}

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
    const int code = runProgram({"sirvetu", "--headless", "--script", script, "--shots", shots, "--data",
                                 SIRVETU_DATA_DIR, "--save-dir", dir + "/save", "--seed", "1205"});
    ASSERT_EQ(code, 0);
    auto dump = [&](const char* name) { return readFile(shots + "/" + name + ".json"); };

    // January: 150 of Sakala's 180 joined the one man, 100 more were bought
    // for 500 of the 1000, and buying ended the month.
    const std::string jan = dump("jan");
    EXPECT_EQ(field(jan, "month"), 2);
    EXPECT_EQ(field(jan, "armySoldiers"), 251);
    // February's income is paid in steps of five.
    const long spent = 1000 + field(jan, "income") - field(jan, "money");
    EXPECT_GE(spent, 496) << jan;
    EXPECT_LE(spent, 500) << jan;
    EXPECT_GE(sakalaSoldiers(jan), 30);  // and the month's recruits
    EXPECT_LT(sakalaSoldiers(jan), 50);

    // February: two marches, to Ugandi and back, and a raid that came home
    // with its loot paid.
    const std::string marched = dump("feb-marched");
    EXPECT_EQ(field(marched, "marchCount"), 2);
    EXPECT_EQ(field(marched, "armyCounty"), 13);
    const std::string raided = dump("feb-raided");
    EXPECT_EQ(field(raided, "month"), 2);
    EXPECT_GT(field(raided, "money"), field(marched, "money"));
    EXPECT_LT(field(raided, "armySoldiers"), 251);
    EXPECT_GT(field(raided, "armySoldiers"), 0);
    EXPECT_EQ(field(raided, "raidMarkerX"), 274);
    EXPECT_EQ(field(raided, "raidMarkerY"), 302);

    // March: ashore on the foreign shore 17 after two voyages, a raid there,
    // then back aboard and ashore in Sakala after the third.
    const std::string abroad = dump("mar-raided");
    EXPECT_EQ(field(abroad, "armyCounty"), 17);
    EXPECT_EQ(field(abroad, "fleetPosition"), 17);
    EXPECT_EQ(field(abroad, "armyOnShips"), 0);
    EXPECT_EQ(field(abroad, "voyageCount"), 2);
    EXPECT_GT(field(abroad, "money"), field(raided, "money"));
    const std::string home = dump("mar");
    EXPECT_EQ(field(home, "month"), 4);
    EXPECT_EQ(field(home, "armyCounty"), 13);
    EXPECT_EQ(field(home, "fleetPosition"), 13);
    EXPECT_EQ(field(home, "armyOnShips"), 0);
    EXPECT_EQ(field(home, "voyageCount"), 3);

    const std::string next = dump("jan1206");
    EXPECT_EQ(field(next, "year"), 1206);
    EXPECT_EQ(field(next, "month"), 1);
    EXPECT_EQ(field(next, "orderConquered"), 0);
    for (const char* shot : {"01-transfer.png", "02-buying.png", "03-raid.png", "04-voyage.png",
                             "05-landed.png", "06-raid-abroad.png", "07-home.png", "08-january-1206.png"})
        EXPECT_TRUE(std::filesystem::exists(shots + "/" + shot)) << shot;

    // What the player read on the way.
    for (const char* text : {"Vägede ülekanne", "Ost-müük", "Saak", "Meresõit", "Malev on laevadel"})
        EXPECT_NE(findText(text), nullptr) << text;
}

}  // namespace
