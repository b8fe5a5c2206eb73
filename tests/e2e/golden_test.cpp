// SPDX-License-Identifier: GPL-3.0-or-later
// Golden replays: a script and a seed, run through the whole program, must
// leave the campaign exactly as it was when a person checked it. After a
// deliberate change of the rules, run with SIRVETU_UPDATE_GOLDEN=1 to write
// the new states, and read the difference before committing it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "campaign/startup.h"
#include "support/harness.h"

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

const fs::path goldenDir = fs::path(SIRVETU_SOURCE_DIR) / "tests" / "e2e" / "golden";

struct Replay {
    const char* script;
    uint32_t seed;
    std::vector<const char*> states;
};

void PrintTo(const Replay& replay, std::ostream* os) {
    *os << replay.script << " seed " << replay.seed;
}

class GoldenReplay : public ::testing::TestWithParam<Replay> {};

TEST_P(GoldenReplay, LeavesTheCampaignAsChecked) {
    const Replay& replay = GetParam();
    const std::string dir = scratchDir("run");
    const int code = runProgram({"sirvetu", "--headless", "--script", (goldenDir / replay.script).string(),
                                 "--shots", dir, "--data", SIRVETU_DATA_DIR, "--save-dir", dir + "/save",
                                 "--seed", std::to_string(replay.seed)});
    ASSERT_EQ(code, 0);
    const bool update = std::getenv("SIRVETU_UPDATE_GOLDEN") != nullptr;
    for (const char* state : replay.states) {
        const std::string actual = readFile(fs::path(dir) / state);
        ASSERT_FALSE(actual.empty()) << state << " was not written";
        const fs::path golden = goldenDir / (fs::path(replay.script).stem().string() + "." + state);
        if (update) std::ofstream(golden, std::ios::binary | std::ios::trunc) << actual;
        EXPECT_EQ(actual, readFile(golden)) << state << " differs from " << golden;
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, GoldenReplay,
                         ::testing::Values(Replay{"two_years.txt", 1205, {"year1.json", "year2.json"}},
                                           Replay{"first_attack.txt", 1208, {"march.json", "april.json"}}),
                         [](const ::testing::TestParamInfo<Replay>& param) {
                             return fs::path(param.param.script).stem().string();
                         });

}  // namespace
