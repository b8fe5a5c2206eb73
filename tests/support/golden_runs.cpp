// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/golden_runs.h"

#include <fstream>
#include <sstream>

#include "support/harness.h"

namespace fs = std::filesystem;

// A recording carries the saved games it began with and replays in a
// folder of its own, so the faults of the save folder itself (a folder under
// the file's name, a file where the folder should be) are runs of a script
// alone, as the missing data files are: no recording can bring them along.
const std::vector<GoldenRun>& goldenRuns() {
    // The number is the seed for a script. Recordings have 0 there, which is neither printed nor
    // passed to the program.
    static const std::vector<GoldenRun> runs = {
        {"two_years.txt", 1205},         {"first_attack.txt", 1208},    {"first_year_at_sea.txt", 1205},
        {"order_war.txt", 1208},         {"first_year_at_sea.rpl", 0},  {"order_war.rpl", 0},
        {"realm_and_options.txt", 1205}, {"fortresses.txt", 1205},      {"missing_files.txt", 1205},
        {"damaged_slot.txt", 1205},      {"short_save_file.txt", 1205}, {"unreadable_saves.txt", 1205},
        {"unwritable_saves.txt", 1205},  {"order_takes_all.txt", 1212}, {"long_sieges.txt", 1208},
        {"realm_and_options.rpl", 0},    {"fortresses.rpl", 0},         {"damaged_slot.rpl", 0},
        {"short_save_file.rpl", 0},      {"order_takes_all.rpl", 0},    {"long_sieges.rpl", 0},
    };
    return runs;
}

// GoogleTest calls this to print a run in its messages, in place of the raw bytes of the
// structure.
void PrintTo(const GoldenRun& run, std::ostream* os) {
    *os << run.file;
    if (!recordedRun(run)) *os << " seed " << run.seed;
}

const fs::path& goldenDir() {
    static const fs::path dir = fs::path(SIRVETU_SOURCE_DIR) / "tests" / "e2e" / "golden";
    return dir;
}

bool recordedRun(const GoldenRun& run) {
    return fs::path(run.file).extension() == ".rpl";
}

// A recording has no marks of its own to read, so it shares the script of the same name:
// order_war.rpl leads to order_war.txt.
fs::path planOf(const GoldenRun& run) {
    fs::path plan = goldenDir() / run.file;
    if (recordedRun(run)) plan.replace_extension(".txt");
    return plan;
}

// Sets up the folders a run needs from the lines of its plan that begin with "#!", which the
// script itself takes for comments. The folder dir must already exist when the save folder is to
// be a plain file.
RunFolders prepareRun(const fs::path& plan, const std::string& dir) {
    RunFolders folders{SIRVETU_DATA_DIR, dir + "/save", {}};
    std::istringstream lines(readTextFile(plan));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string mark;
        std::string what;
        // The mark must stand apart from the word after it: "#! saves x" is obeyed, "#!saves x" is
        // passed over.
        if (!(words >> mark >> what) || mark != "#!") continue;
        if (what == "saves") {
            std::string name;
            words >> name;
            // With the target already there, copying a folder puts its contents straight into it.
            // Symbolic links are copied as links, not followed.
            fs::create_directories(folders.saveDir);
            fs::copy(goldenDir() / name, folders.saveDir,
                     fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        } else if (what == "save-folder") {
            // The temporary stream closes at the end of the statement, so the file is complete
            // before the run starts.
            std::ofstream(folders.saveDir) << "not a folder\n";
        } else if (what == "data-without") {
            for (std::string name; words >> name;) folders.missingData.push_back(name);
        }
    }
    // Without missing files the real data folder is used as it is. Otherwise a copy is made that
    // leaves them out, so the source tree stays untouched.
    if (!folders.missingData.empty()) {
        folders.dataDir = dir + "/data";
        fs::create_directories(folders.dataDir);
        for (const auto& entry : fs::directory_iterator(SIRVETU_DATA_DIR)) {
            const std::string name = entry.path().filename().string();
            bool taken = false;
            // Names are compared exactly, case included, so a plan must spell them as the data
            // folder does.
            for (const std::string& missing : folders.missingData) taken = taken || missing == name;
            if (!taken) fs::copy_file(entry.path(), fs::path(folders.dataDir) / name);
        }
    }
    return folders;
}

std::vector<std::string> goldenArguments(const GoldenRun& run, const RunFolders& folders,
                                         const std::string& shotsDir) {
    const fs::path input = goldenDir() / run.file;
    std::vector<std::string> args = {
        "sirvetu",      "--headless",    recordedRun(run) ? "--replay" : "--script",
        input.string(), "--shots",       shotsDir,
        "--data",       folders.dataDir, "--save-dir",
        folders.saveDir};
    // The seed goes along with a script only; a recording is replayed without one.
    if (!recordedRun(run)) args.insert(args.end(), {"--seed", std::to_string(run.seed)});
    return args;
}
