// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program, headless: title, intro, three months passed, every report
// of "Vaatamine" opened, and the window closed at the end of the script.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pc/trace.h"
#include "program/run_program.h"
#include "support/harness.h"

namespace {

TEST(CampaignProgram, PassesThreeMonthsAndOpensEveryReport) {
    const std::string dir = scratchDir("run");
    const std::string shots = dir + "/shots";
    std::filesystem::create_directories(shots);
    const std::string script = dir + "/months.txt";
    // The waits keep each Space for its own screen: a key typed during the
    // title's wait would end it and never reach the intro.
    std::ofstream(script) << "key Space        # the title\n"
                             "wait 1000\n"
                             "key Space        # the intro\n"
                             "wait 1000\n"
                             "shot january.png\n"
                             "state january.json\n"
                             "key Down 4\nkey Enter\n"
                             "key Down 4\nkey Enter\n"
                             "key Down 4\nkey Enter\n"
                             "state april.json\n"
                             "key Down 3\nkey Enter   # Vaatamine\n"
                             "key Enter        # Eestimaa\n"
                             "shot realm.png\n"
                             "key Down\nkey Enter   # Liivimaa\n"
                             "shot order.png\n"
                             "key Down\nkey Enter   # Maakond\n"
                             "key Left\n"
                             "shot choosing.png\n"
                             "key Enter        # Läänemaa\n"
                             "shot county.png\n"
                             "key Down\nkey Enter   # Jätkamine\n"
                             "shot april.png\n";
    keepTrace(true);
    const int code = runProgram({"sirvetu", "--headless", "--script", script, "--shots", shots, "--data",
                                 SIRVETU_DATA_DIR, "--save-dir", dir + "/save", "--seed", "1205"});
    EXPECT_EQ(code, 0);

    for (const char* shot :
         {"january.png", "realm.png", "order.png", "choosing.png", "county.png", "april.png"})
        EXPECT_TRUE(std::filesystem::exists(shots + "/" + shot)) << shot;

    const std::string january = readTextFile(shots + "/january.json");
    EXPECT_NE(january.find("\"money\":1000,"), std::string::npos) << january;
    EXPECT_NE(january.find("\"year\":1205,\"month\":1,"), std::string::npos) << january;
    EXPECT_NE(january.find("\"soundOn\":1"), std::string::npos) << january;

    // What the player saw, from the log of the run just ended.
    for (const char* text :
         {"jaanuar", "veebruar", "märts", "aprill", "Maakonnad  Malev", "Ordu", "Linnus on"})
        EXPECT_NE(findText(text), nullptr) << text;
    EXPECT_TRUE(drawnAs("Läänemaa", {.x = 240, .y = 318}));

    const std::string april = readTextFile(shots + "/april.json");
    EXPECT_NE(april.find("\"year\":1205,\"month\":4,"), std::string::npos) << april;
    EXPECT_NE(april.find("\"armyCounty\":13,"), std::string::npos) << april;
}

}  // namespace
