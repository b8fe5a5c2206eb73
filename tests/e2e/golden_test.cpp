// SPDX-License-Identifier: GPL-3.0-or-later
// Golden replays: a script and a seed, or a session recorded in the window
// (tools/record-golden.sh), run headless through the whole program, must
// leave the campaign exactly as it was when a person checked it, and show
// exactly the pictures that person looked at. Every `state NAME` of a script,
// and every mark of a recording and its end, is compared with the committed
// golden/FILE.NAME (the script's stem; a recording's stem and ".rpl"); every
// picture taken adds a line "NAME HASH" to golden/FILE.frames, the hash being
// FNV-1a (64 bits) of the 640x480 palette indices followed by the 16 colours
// they are shown in. After
// a deliberate change of the rules, run with SIRVETU_UPDATE_GOLDEN=1 to write
// the new files, and read the difference (and the pictures, left in the run's
// scratch folder) before committing it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "program/run_program.h"
#include "program/testing.h"
#include "support/harness.h"

namespace fs = std::filesystem;

namespace {

const fs::path goldenDir = fs::path(SIRVETU_SOURCE_DIR) / "tests" / "e2e" / "golden";

// The state dumps a run writes, in order: a script's `state` files, or a
// recording's marks and its end.
std::vector<std::string> stateNames(const std::string& text, bool recorded) {
    std::vector<std::string> names;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string first;
        std::string second;
        std::string third;
        if (!recorded && words >> first >> second && first == "state") names.push_back(second);
        if (recorded && words >> first >> second >> third && second == "mark")
            names.push_back(third + ".json");
    }
    if (recorded) names.emplace_back("final.json");
    return names;
}

std::string frameHash() {
    uint64_t hash = 14695981039346656037ULL;
    auto add = [&hash](uint8_t byte) {
        hash ^= byte;
        hash *= 1099511628211ULL;
    };
    const uint8_t* pixels = framebuffer();
    for (int i = 0; i < screenWidth * screenHeight; ++i) add(pixels[i]);
    uint8_t colours[16][3];
    shownColours(colours);
    for (const auto& colour : colours)
        for (uint8_t channel : colour) add(channel);
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

struct Replay {
    const char* file;  // a script, or a recording (.rpl), which has its own seed
    uint32_t seed;
};

bool recorded(const Replay& replay) {
    return fs::path(replay.file).extension() == ".rpl";
}

void PrintTo(const Replay& replay, std::ostream* os) {
    *os << replay.file;
    if (!recorded(replay)) *os << " seed " << replay.seed;
}

class GoldenReplay : public ::testing::TestWithParam<Replay> {};

TEST_P(GoldenReplay, LeavesTheCampaignAsChecked) {
    const Replay& replay = GetParam();
    const fs::path input = goldenDir / replay.file;
    const std::string stem = recorded(replay) ? input.filename().string() : input.stem().string();
    const std::string dir = scratchDir("run");
    std::string frames;
    onScreenshot([&frames](const std::string& path) {
        frames += fs::path(path).filename().string() + " " + frameHash() + "\n";
    });
    std::vector<std::string> args = {
        "sirvetu",      "--headless",     recorded(replay) ? "--replay" : "--script",
        input.string(), "--shots",        dir,
        "--data",       SIRVETU_DATA_DIR, "--save-dir",
        dir + "/save"};
    if (!recorded(replay)) args.insert(args.end(), {"--seed", std::to_string(replay.seed)});
    const int code = runProgram(args);
    onScreenshot(nullptr);
    ASSERT_EQ(code, 0);
    const bool update = std::getenv("SIRVETU_UPDATE_GOLDEN") != nullptr;
    const std::vector<std::string> states = stateNames(readTextFile(input), recorded(replay));
    ASSERT_FALSE(states.empty()) << input << " dumps no state";
    for (const std::string& state : states) {
        const std::string actual = readTextFile(fs::path(dir) / state);
        ASSERT_FALSE(actual.empty()) << state << " was not written";
        const fs::path golden = goldenDir / (stem + "." + state);
        if (update) std::ofstream(golden, std::ios::binary | std::ios::trunc) << actual;
        EXPECT_EQ(actual, readTextFile(golden)) << state << " differs from " << golden;
    }
    ASSERT_FALSE(frames.empty()) << input << " takes no picture";
    const fs::path golden = goldenDir / (stem + ".frames");
    if (update) std::ofstream(golden, std::ios::binary | std::ios::trunc) << frames;
    EXPECT_EQ(frames, readTextFile(golden))
        << "the pictures differ from " << golden << "; the run's are in " << dir;
}

INSTANTIATE_TEST_SUITE_P(Scripts, GoldenReplay,
                         ::testing::Values(Replay{"two_years.txt", 1205}, Replay{"first_attack.txt", 1208},
                                           Replay{"first_year_at_sea.txt", 1205},
                                           Replay{"order_war.txt", 1208}, Replay{"first_year_at_sea.rpl", 0},
                                           Replay{"order_war.rpl", 0}),
                         [](const ::testing::TestParamInfo<Replay>& param) {
                             return fs::path(param.param.file).stem().string() +
                                    (recorded(param.param) ? "_recorded" : "");
                         });

}  // namespace
