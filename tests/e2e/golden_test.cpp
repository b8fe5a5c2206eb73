// SPDX-License-Identifier: GPL-3.0-or-later
// Golden replays: a script and a seed, or a session recorded in the window
// (tools/record-golden.sh), run headless through the whole program, must
// leave the campaign exactly as it was when a person checked it, and show
// exactly the pictures that person looked at. Every `state NAME` of a script,
// and every mark of a recording and its end, is compared with the committed
// golden/FILE.NAME (the script's stem; a recording's stem and ".rpl"); every
// picture taken adds a line "NAME HASH" to golden/FILE.frames, the hash being
// FNV-1a (64 bits) of the 640x480 palette indices followed by the 16 colours
// they are shown in. A run whose data folder lacks files shows no picture:
// what it writes on the text screen must equal golden/FILE.out. After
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
#include "support/golden_runs.h"
#include "support/harness.h"

namespace fs = std::filesystem;

namespace {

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

// The committed file, or with SIRVETU_UPDATE_GOLDEN set the one written anew.
std::string golden(const fs::path& path, const std::string& actual) {
    if (std::getenv("SIRVETU_UPDATE_GOLDEN") != nullptr)
        std::ofstream(path, std::ios::binary | std::ios::trunc) << actual;
    return readTextFile(path);
}

class GoldenReplay : public ::testing::TestWithParam<GoldenRun> {};

TEST_P(GoldenReplay, LeavesTheCampaignAsChecked) {
    const GoldenRun& run = GetParam();
    const fs::path input = goldenDir() / run.file;
    const std::string stem = recordedRun(run) ? input.filename().string() : input.stem().string();
    const std::string dir = scratchDir("run");
    const RunFolders folders = prepareRun(planOf(run), dir);
    std::string frames;
    onScreenshot([&frames](const std::string& path) {
        frames += fs::path(path).filename().string() + " " + frameHash() + "\n";
    });
    ::testing::internal::CaptureStdout();
    const int code = runProgram(goldenArguments(run, folders, dir));
    const std::string shown = ::testing::internal::GetCapturedStdout();
    onScreenshot(nullptr);
    ASSERT_EQ(code, 0);
    if (!folders.missingData.empty()) {
        EXPECT_EQ(frames, "") << "a picture was taken without the data files";
        EXPECT_FALSE(shown.empty());
        EXPECT_EQ(shown, golden(goldenDir() / (stem + ".out"), shown));
        return;
    }
    const std::vector<std::string> states = stateNames(readTextFile(input), recordedRun(run));
    ASSERT_FALSE(states.empty()) << input << " dumps no state";
    for (const std::string& state : states) {
        const std::string actual = readTextFile(fs::path(dir) / state);
        ASSERT_FALSE(actual.empty()) << state << " was not written";
        const fs::path kept = goldenDir() / (stem + "." + state);
        EXPECT_EQ(actual, golden(kept, actual)) << state << " differs from " << kept;
    }
    ASSERT_FALSE(frames.empty()) << input << " takes no picture";
    const fs::path kept = goldenDir() / (stem + ".frames");
    EXPECT_EQ(frames, golden(kept, frames))
        << "the pictures differ from " << kept << "; the run's are in " << dir;
}

INSTANTIATE_TEST_SUITE_P(Scripts, GoldenReplay, ::testing::ValuesIn(goldenRuns()),
                         [](const ::testing::TestParamInfo<GoldenRun>& param) {
                             return fs::path(param.param.file).stem().string() +
                                    (recordedRun(param.param) ? "_recorded" : "");
                         });

}  // namespace
