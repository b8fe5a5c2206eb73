// SPDX-License-Identifier: GPL-3.0-or-later
// The golden runs of tests/e2e/golden: scripts with their seeds and sessions
// recorded in the window, and the folders each is played with. A plan (the
// script, or for a recording the script of its stem, which the recorder
// played) may ask for more than the build's data and an empty save folder:
//
//   #! saves NAME          the files of golden/NAME/ are the saved games it
//                          starts with (links stay links)
//   #! save-folder none    a plain file stands where the save folder would be,
//                          so that nothing can be saved
//   #! data-without A B    the data folder lacks these files
//
// The headless run reads them as comments; tools/record-golden.sh reads
// them too.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

struct GoldenRun {
    const char* file;  // a script, or a recording (.rpl), which has its own seed
    uint32_t seed;
};

const std::vector<GoldenRun>& goldenRuns();
void PrintTo(const GoldenRun& run, std::ostream* os);
const std::filesystem::path& goldenDir();
bool recordedRun(const GoldenRun& run);
// The script, or for a recording the script the recorder played.
std::filesystem::path planOf(const GoldenRun& run);

// The folders a run plays with, made under `dir`, and what its data lacks.
struct RunFolders {
    std::string dataDir;
    std::string saveDir;
    std::vector<std::string> missingData;
};
RunFolders prepareRun(const std::filesystem::path& plan, const std::string& dir);

// The command line of a golden run headless, shots into `shotsDir`.
std::vector<std::string> goldenArguments(const GoldenRun& run, const RunFolders& folders,
                                         const std::string& shotsDir);
