// SPDX-License-Identifier: GPL-3.0-or-later
// Every screen is mostly gothic text; a full page of it should cost well
// under a frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_support.h"
#include "pc/cp437.h"
#include "pc/graphics.h"
#include "program/platform.h"

namespace {

void BM_HundredLinesOfSizeFourText(benchmark::State& bench) {
    ensureBenchGraphics();
    const std::string line = cp437("raldanud ristisõja Baltimaadele. Liiv-");
    setColor(6);
    setTextStyle(GothicFont, HorizDir, 4);
    setTextJustify(LeftText, TopText);
    for (auto _ : bench) {
        for (int i = 0; i < 100; ++i) outTextXY(75, (i * 40) % 440, line);
        benchmark::DoNotOptimize(framebuffer());
    }
    bench.SetItemsProcessed(bench.iterations() * 100);
}
BENCHMARK(BM_HundredLinesOfSizeFourText)->Unit(benchmark::kMillisecond);

}  // namespace
