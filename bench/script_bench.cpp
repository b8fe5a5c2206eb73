// SPDX-License-Identifier: GPL-3.0-or-later
// A script's `text` line typed into the game key by key, 1 k, 100 k and 1 M
// characters long: reading it and handing it over must cost the same for
// every character, however long the line.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "pc/backend.h"
#include "pc/keyboard.h"
#include "program/platform.h"

namespace {

void BM_TextLineTyped(benchmark::State& bench) {
    const std::string script = "text " + std::string(static_cast<size_t>(bench.range(0)), 'x') + "\n";
    int64_t typed = 0;
    for (auto _ : bench) {
        std::string error;
        if (!startBenchPlatform(script, error)) {
            bench.SkipWithError(error.c_str());
            return;
        }
        // The script ends the run once the game waits after its last key.
        try {
            for (;;) {
                if (keyPressed()) {
                    readKey();
                    ++typed;
                }
            }
        } catch (const ProgramExit&) {
        }
    }
    stopPlatform();
    if (typed != bench.range(0) * static_cast<int64_t>(bench.iterations()))
        bench.SkipWithError("not every character reached the game");
    bench.SetItemsProcessed(typed);
}
BENCHMARK(BM_TextLineTyped)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
