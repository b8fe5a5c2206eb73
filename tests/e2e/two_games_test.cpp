// SPDX-License-Identifier: GPL-3.0-or-later
// Two real games on one save folder, each saving its own slot month after
// month, one of them killed at a random moment: the file must stay whole and
// every slot must hold a save that its game made and did not report as failed.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "campaign/state.h"
#include "options/save_slot.h"
#include "support/harness.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int savesPerGame = 30;  // January 1205 to June 1207: no attack of the Order

Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Saves into `slot` every month, then lets the month end with "Pass".
std::string savingScript(int slot) {
    std::ostringstream script;
    script << "key Space\nwait 1000\nkey Space\nwait 1000\n";
    for (int i = 0; i < savesPerGame; ++i) {
        script << "click 583 260\n"                        // Valikud
               << "click 583 200\n"                        // Salvestamine
               << "click 270 " << 150 + 20 * slot << "\n"  // the slot
               << "click 583 260\n"                        // Jätkamine
               << "click 583 240\n";                       // Pass
    }
    return script.str();
}

pid_t startGame(const std::string& script, const std::string& saveDir, const std::string& errors, int seed) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int out = ::open("/dev/null", O_WRONLY);
    const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    const std::string seedText = std::to_string(seed);
    execl(SIRVETU_PROGRAM, SIRVETU_PROGRAM, "--headless", "--script", script.c_str(), "--data",
          SIRVETU_DATA_DIR, "--save-dir", saveDir.c_str(), "--seed", seedText.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
}

// The saves of one game, counted from 0 by their month, that it reported as
// failed; -1 stands for a failure that names no slot.
std::set<int> failedSaves(const std::string& errors) {
    std::set<int> failed;
    std::istringstream lines(readTextFile(errors));
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find(": ", line.find(" slot "));
        int month = 0, year = 0;
        if (line.find(" slot ") != std::string::npos &&
            std::sscanf(line.c_str() + at + 2, "%d/%d not saved", &month, &year) == 2)
            failed.insert((year - 1205) * 12 + month - 1);
        else
            failed.insert(-1);
    }
    return failed;
}

// Which save of its game a slot holds: its month counted from January 1205,
// or -1 for the installed slot, or -2 for anything else.
int saveIndex(const SaveSlot& slot, const SaveSlot& installed) {
    if (slot == installed) return -1;
    CampaignState state{};
    uint8_t sound = 0;
    if (!decodeSlot(slot, state, sound)) return -2;
    const int index = (state.year - 1205) * 12 + state.month - 1;
    if (index < 0 || index >= savesPerGame || state.armyCounty != 13 || state.money < 900) return -2;
    return index;
}

int rounds() {
    const char* text = std::getenv("SIRVETU_TWO_GAMES_ROUNDS");
    return text ? std::atoi(text) : 20;
}

TEST(TwoGames, OneKilledAtRandomNeitherLosesTheOthersSlots) {
    const std::string dir = scratchDir("two-games");
    const std::string scripts[2] = {dir + "/slot1.txt", dir + "/slot2.txt"};
    std::ofstream(scripts[0]) << savingScript(1);
    std::ofstream(scripts[1]) << savingScript(2);
    const Bytes installed = readBytes(SIRVETU_DATA_DIR "/SEISUD.VRK");
    ASSERT_EQ(installed.size(), 1188u);

    std::mt19937 rng(20261221);
    int survivorsChecked = 0, killedMidway = 0, failures = 0, leftovers = 0;
    long longestMs = 0;
    for (int round = 0; round < rounds(); ++round) {
        const std::string save = dir + "/save";
        fs::remove_all(save);
        fs::create_directories(save);
        {
            std::ofstream out(save + "/SEISUD.VRK", std::ios::binary);
            out.write(reinterpret_cast<const char*>(installed.data()),
                      static_cast<std::streamsize>(installed.size()));
        }
        const std::string errors[2] = {dir + "/errors1.txt", dir + "/errors2.txt"};
        const auto started = std::chrono::steady_clock::now();
        pid_t games[2];
        for (int g = 0; g < 2; ++g) games[g] = startGame(scripts[g], save, errors[g], g + 1);
        const int victim = static_cast<int>(rng() % 2);
        // A game alone makes its thirty saves in about 0.1 s.
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 150000));
        kill(games[victim], SIGKILL);
        int status[2];
        for (int g = 0; g < 2; ++g) waitpid(games[g], &status[g], 0);
        longestMs = std::max<long>(longestMs, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::chrono::steady_clock::now() - started)
                                                  .count());
        const int survivor = 1 - victim;
        ASSERT_TRUE(WIFEXITED(status[survivor]) && WEXITSTATUS(status[survivor]) == 0)
            << "round " << round << ": " << readTextFile(errors[survivor]);
        killedMidway += WIFSIGNALED(status[victim]);

        const Bytes file = readBytes(save + "/SEISUD.VRK");
        ASSERT_EQ(file.size(), 1188u) << "round " << round;
        for (int k = 3; k <= 6; ++k) EXPECT_EQ(slotOf(file, k), slotOf(installed, k)) << "round " << round;
        for (int g = 0; g < 2; ++g) {
            const std::set<int> failed = failedSaves(errors[g]);
            failures += static_cast<int>(failed.size());
            const int index = saveIndex(slotOf(file, g + 1), slotOf(installed, g + 1));
            ASSERT_GE(index, -1) << "round " << round << ": slot " << g + 1 << " holds what game " << g + 1
                                 << " never saved";
            EXPECT_EQ(failed.count(index), 0u)
                << "round " << round << ": save " << index << " reported failed";
            if (g == survivor && !failed.count(-1)) {
                // Its last save that it did not report as failed.
                int last = savesPerGame - 1;
                while (last >= 0 && failed.count(last)) --last;
                EXPECT_EQ(index, last) << "round " << round;
                ++survivorsChecked;
            }
        }
        for (const auto& entry : fs::directory_iterator(save))
            leftovers += entry.path().filename() != "SEISUD.VRK";
    }
    std::printf(
        "%d rounds, %d games killed before they ended, %d survivors' last saves checked, %d saves reported "
        "failed, %d temporary files left by killed games, longest round %ld ms\n",
        rounds(), killedMidway, survivorsChecked, failures, leftovers, longestMs);
    EXPECT_GT(killedMidway, 0);
}

}  // namespace
