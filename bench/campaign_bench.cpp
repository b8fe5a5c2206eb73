// SPDX-License-Identifier: GPL-3.0-or-later
// Ten and a hundred years of "Pass" on the headless backend: how much faster
// than the player's clock the campaign loop runs. Tones, messages, the income
// count and the Order's battles from 1208 on all take virtual time, so the
// ratio is what a scripted test gains. The arguments: 1 writes the run log as
// well, to a file in the temporary folder; the months; 1 keeps the saved
// games (the monthly autosave) in memory instead of the temporary folder on
// the disk, which tells what the file system's share is.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_support.h"
#include "campaign/campaign.h"
#include "campaign/main_screen.h"
#include "pc/backend.h"
#include "pc/clock.h"
#include "pc/graphics.h"
#include "pc/random.h"
#include "program/platform.h"
#include "program/testing.h"
#include "ui/pointer.h"

namespace {

void BM_TenYearsOfPass(benchmark::State& bench) {
    const int months = static_cast<int>(bench.range(1));
    double virtualMs = 0;
    double realMs = 0;
    int reached = 0;
    const std::string log =
        bench.range(0) ? (std::filesystem::temp_directory_path() / "sirvetu-bench-run.log").string() : "";
    const std::string saveDir = bench.range(2) ? memorySaveDir() : "";
    if (bench.range(2) && saveDir.empty()) {
        bench.SkipWithError("no tmpfs at /dev/shm");
        return;
    }
    for (auto _ : bench) {
        std::string error;
        if (!startBenchPlatform("", error, log, saveDir)) {
            bench.SkipWithError(error.c_str());
            return;
        }
        seedRandom(1205);
        mouseReset();
        if (!mainScreen(error)) {
            bench.SkipWithError(error.c_str());
            return;
        }
        const auto started = std::chrono::steady_clock::now();
        const uint64_t virtualStart = elapsedMilliseconds();
        CampaignState state{};
        const auto monthsPlayed = [&] { return (state.year - 1205) * 12 + state.month - 1; };
        // A click on "Pass" chooses it at once; the battles of the Order's
        // turn take no keys meant for the menu, since a click off their lists
        // does nothing there.
        setScriptRefill([&] { return monthsPlayed() < months ? std::string("click 583 232\n") : ""; });
        try {
            playCampaign(state);
        } catch (const ProgramExit&) {
        }
        realMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        virtualMs += static_cast<double>(elapsedMilliseconds() - virtualStart);
        reached = monthsPlayed();
    }
    stopPlatform();
    std::error_code ec;
    if (!saveDir.empty()) std::filesystem::remove_all(saveDir, ec);
    if (!log.empty()) {
        bench.counters["log_kB"] = static_cast<double>(std::filesystem::file_size(log, ec)) / 1024.0;
        std::filesystem::remove(log, ec);
    }
    bench.counters["months"] = reached;
    bench.counters["virtual_s"] = virtualMs / 1000.0 / static_cast<double>(bench.iterations());
    bench.counters["virtual_per_real"] = realMs > 0 ? virtualMs / realMs : 0;
}
BENCHMARK(BM_TenYearsOfPass)
    ->Args({0, 120, 0})
    ->Args({1, 120, 0})
    ->Args({0, 1200, 0})
    ->Args({0, 1200, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
