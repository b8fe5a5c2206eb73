// SPDX-License-Identifier: GPL-3.0-or-later
// What the title costs before the player sees it: the graphics mode read
// from its files, then the title drawn up to its wait, headless. In the
// window the first frame comes after the first and the title after both.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "assets/title_intro.h"
#include "bench_support.h"
#include "pc/graphics.h"
#include "program/platform.h"
#include "program/testing.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_TitleUntilItsWait(benchmark::State& bench) {
    double startMs = 0, titleMs = 0;
    for (auto _ : bench) {
        const auto started = Clock::now();
        std::string error;
        if (!startBenchPlatform("", error)) {
            bench.SkipWithError(error.c_str());
            return;
        }
        startMs += msSince(started);
        const auto drawing = Clock::now();
        bool waited = false;
        // The wait asks for input first: the title is drawn by then.
        setScriptRefill([&] {
            if (!waited) titleMs += msSince(drawing);
            waited = true;
            return std::string("key Space\n");
        });
        titleScreen();
        setScriptRefill({});
    }
    stopPlatform();
    const auto runs = static_cast<double>(bench.iterations());
    bench.counters["graphics_ms"] = startMs / runs;
    bench.counters["title_ms"] = titleMs / runs;
}
BENCHMARK(BM_TitleUntilItsWait)->Unit(benchmark::kMillisecond);

}  // namespace
