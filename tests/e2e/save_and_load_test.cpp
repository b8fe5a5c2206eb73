// SPDX-License-Identifier: GPL-3.0-or-later
// A campaign saved into slot 3, a new game, slot 3 loaded back, and the game
// left with "Väljumine", all through the real program.
#include <png.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "pc/trace.h"
#include "program/run_program.h"
#include "support/harness.h"

namespace {

std::vector<uint8_t> readShot(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> rgb;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return rgb;
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) rgb.clear();
    return rgb;
}

// Pixels of the map and the status line that differ: everything left of the
// menu column, which shows another highlight in each shot.
int mapDifferences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int n = 0;
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < 525; ++x) {
            const size_t i = static_cast<size_t>(y * screenWidth + x) * 3;
            n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
        }
    return n;
}

TEST(SaveAndLoad, SlotThreeBringsTheCampaignBackAndTheGameSaysGoodbye) {
    const std::string dir = scratchDir("run");
    const std::string shots = dir + "/shots";
    std::filesystem::create_directories(shots);
    const std::string script = std::string(SIRVETU_SOURCE_DIR) + "/tests/e2e/scripts/save_and_load.txt";
    keepTrace(true);
    const int code = runProgram({"sirvetu", "--headless", "--script", script, "--shots", shots, "--data",
                                 SIRVETU_DATA_DIR, "--save-dir", dir + "/save", "--seed", "1205"});
    EXPECT_EQ(code, 0);

    // The campaign as saved: February 1205, ten men bought, the army aboard
    // off Sakala after one voyage.
    const std::string saved = readTextFile(shots + "/saved.json");
    EXPECT_EQ(jsonNumber(saved, "month"), 2);
    EXPECT_EQ(jsonNumber(saved, "armySoldiers"), 11);
    EXPECT_EQ(jsonNumber(saved, "armyOnShips"), 1);
    EXPECT_EQ(jsonNumber(saved, "fleetPosition"), 13);

    const std::string fresh = readTextFile(shots + "/new.json");
    EXPECT_EQ(jsonNumber(fresh, "money"), 900);
    EXPECT_EQ(jsonNumber(fresh, "armySoldiers"), 1);
    EXPECT_EQ(jsonNumber(fresh, "fleetPosition"), 1);

    // Loaded: every saved field is back; next month's income is the new
    // game's, since the slot does not hold it.
    const std::string loaded = readTextFile(shots + "/loaded.json");
    for (const char* name :
         {"year", "month", "money", "armySoldiers", "armyCatapults", "armySiegeTowers", "armyCounty",
          "armyOnShips", "ships", "fleetPosition", "voyageCount", "orderSoldiers", "orderCatapults",
          "orderSiegeTowers", "orderConquered", "fortressCount", "soundOn"})
        EXPECT_EQ(jsonNumber(loaded, name), jsonNumber(saved, name)) << name;
    EXPECT_EQ(loaded.substr(0, loaded.find("],")), saved.substr(0, saved.find("],"))) << "the counties";
    EXPECT_EQ(jsonNumber(loaded, "income"), jsonNumber(fresh, "income"));

    // The screen after the load is the screen that was saved; the new game's
    // is not (the ship and the army stand elsewhere).
    const std::vector<uint8_t> before = readShot(shots + "/saved.png");
    const std::vector<uint8_t> after = readShot(shots + "/loaded.png");
    const std::vector<uint8_t> newGame = readShot(shots + "/new.png");
    ASSERT_EQ(before.size(), size_t{screenWidth * screenHeight * 3});
    ASSERT_EQ(after.size(), before.size());
    ASSERT_EQ(newGame.size(), before.size());
    EXPECT_EQ(mapDifferences(before, after), 0);
    EXPECT_GT(mapDifferences(before, newGame), 100);

    // The goodbye window was the last thing drawn before the screen was wiped.
    const TextEvent* goodbye = findText("Nägemiseni !");
    ASSERT_NE(goodbye, nullptr);
    EXPECT_EQ(goodbye, &textLog().back());
    EXPECT_EQ(goodbye->x, 320);
    EXPECT_EQ(goodbye->y, 220);
    EXPECT_EQ(goodbye->colour, 14);
    EXPECT_EQ(goodbye->size, 4);
}

}  // namespace
