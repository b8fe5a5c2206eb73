// SPDX-License-Identifier: GPL-3.0-or-later
// Replaying ten recorded years headless, against the time the recording
// took by its own clock: how much faster than the player a bug report
// replays, with its save folder (a temporary one of its own) on the disk
// (argument 0) and in memory (1).
// And what a poll costs with no session, and while recording.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "host/console.h"
#include "pc/clock.h"
#include "program/platform.h"
#include "program/replay.h"
#include "program/run_program.h"

namespace fs = std::filesystem;

namespace {

const fs::path benchDir = fs::temp_directory_path() / "sirvetu-replay-bench";

std::vector<std::string> headless(const std::string& saveDir) {
    return {"sirvetu",    "--headless", "--data",  SIRVETU_DATA_DIR,
            "--save-dir", saveDir,      "--shots", benchDir.string()};
}

// Ten years of "Pass" by a click, recorded headless once, and the time the
// session took on its own clock. Gives the months it reached.
const std::string& tenYears(uint64_t& recordedMs) {
    static uint64_t total = 0;
    static const std::string path = [] {
        fs::remove_all(benchDir);
        fs::create_directories(benchDir / "record");
        const std::string script = (benchDir / "ten_years.txt").string();
        {
            std::ofstream out(script);
            out << "key Space\nwait 1000\nkey Space\nwait 1000\n";
            // A month a few seconds: a click during the Order's battles would
            // be lost to them.
            for (int month = 0; month < 120; ++month) out << "click 583 232\nwait 3000\n";
        }
        std::string replay = (benchDir / "ten_years.rpl").string();
        std::vector<std::string> args = headless((benchDir / "record").string());
        args.insert(args.end(), {"--script", script, "--seed", "1205", "--record", replay});
        if (runProgram(args) != 0) return std::string();
        // The end line, "end POLL HOW MS STATE SCREEN", gives the session's
        // length on its clock.
        std::ifstream in(replay);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string word, poll, how;
            if (fields >> word >> poll >> how && word == "end" && !(fields >> total)) total = 0;
        }
        return replay;
    }();
    recordedMs = total;
    return path;
}

int monthsReached() {
    std::ifstream in(benchDir / "final.json");
    std::stringstream text;
    text << in.rdbuf();
    const std::string json = text.str();
    const auto field = [&json](const std::string& name) {
        const size_t at = json.find("\"" + name + "\":");
        return at == std::string::npos ? 0 : std::stoi(json.substr(at + name.size() + 3));
    };
    return (field("year") - 1205) * 12 + field("month") - 1;
}

// TMPDIR set to `dir` while it lasts, unless `dir` is empty.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& dir) {
        if (dir.empty()) return;
        const char* given = std::getenv("TMPDIR");
        if (given) was_ = given;
        set_ = true;
        ::setenv("TMPDIR", dir.c_str(), 1);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder() {
        if (!set_) return;
        if (was_)
            ::setenv("TMPDIR", was_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

private:
    bool set_ = false;
    std::optional<std::string> was_;
};

void BM_ReplayTenYears(benchmark::State& bench) {
    uint64_t recordedMs = 0;
    const std::string& replay = tenYears(recordedMs);
    if (replay.empty()) {
        bench.SkipWithError("the ten years could not be recorded");
        return;
    }
    const std::string save = bench.range(0) ? memorySaveDir() : (benchDir / "replay").string();
    if (save.empty()) {
        bench.SkipWithError("no tmpfs at /dev/shm");
        return;
    }
    // The replay makes its folder in the temporary folder.
    const TemporaryFolder memory(bench.range(0) ? fs::path(save).parent_path().string() : "");
    double realMs = 0;
    for (auto _ : bench) {
        fs::remove_all(save);
        fs::create_directories(save);
        std::vector<std::string> args = headless(save);
        args.insert(args.end(), {"--replay", replay});
        const auto started = std::chrono::steady_clock::now();
        const int code = runProgram(args);
        realMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        if (code != 0) {
            bench.SkipWithError("the replay failed");
            return;
        }
    }
    if (bench.range(0)) fs::remove_all(save);
    const double perRun = realMs / static_cast<double>(bench.iterations());
    bench.counters["recorded_s"] = static_cast<double>(recordedMs) / 1000.0;
    bench.counters["months"] = static_cast<double>(monthsReached());
    bench.counters["file_kB"] = static_cast<double>(fs::file_size(replay)) / 1024.0;
    bench.counters["recorded_per_real"] = perRun > 0 ? static_cast<double>(recordedMs) / perRun : 0;
}
BENCHMARK(BM_ReplayTenYears)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

// A clock poll, the commonest of the game's busy waits, with no session and
// while one is recorded (into /dev/null).
void BM_ClockPoll(benchmark::State& bench) {
    const bool recording = bench.range(0) != 0;
    std::string error;
    if (!startBenchPlatform("", error) || (recording && !openRecording("/dev/null", error))) {
        bench.SkipWithError(error.c_str());
        return;
    }
    beginSession({}, 1, false);
    for (auto _ : bench) benchmark::DoNotOptimize(getTime());
    stopPlatform();
}
BENCHMARK(BM_ClockPoll)->Arg(0)->Arg(1);

}  // namespace
