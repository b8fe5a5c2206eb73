// SPDX-License-Identifier: GPL-3.0-or-later
// The campaign screen is drawn once at the start and after every load; the
// counties are repainted all through play. Both should cost a few ms at most.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "assets/picture_files.h"
#include "bench_support.h"
#include "campaign/main_screen.h"
#include "campaign/state.h"
#include "pc/graphics.h"
#include "program/platform.h"

namespace {

bool startScreen(benchmark::State& bench) {
    ensureBenchGraphics();
    PictureBuffer picture;
    std::string error;
    if (!loadSprite(550, 400, "linnus.spr", picture, spriteFortress, error)) {
        bench.SkipWithError(error.c_str());
        return false;
    }
    return true;
}

bool drawMainScreen(benchmark::State& bench) {
    std::string error;
    if (!mainScreen(error)) {
        bench.SkipWithError(error.c_str());
        return false;
    }
    return true;
}

void paintAll(const CampaignState& state) {
    for (int region = 1; region <= regionCount; ++region) {
        paintCounty(state, region, region <= countyCount ? state.counties[region].owner : 1);
    }
}

void BM_MainScreenAndAllRegions(benchmark::State& bench) {
    if (!startScreen(bench)) return;
    CampaignState state{};
    newGame(state);
    for (auto _ : bench) {
        if (!drawMainScreen(bench)) break;
        paintAll(state);
        benchmark::DoNotOptimize(framebuffer()[320 * 240]);
    }
}
BENCHMARK(BM_MainScreenAndAllRegions)->Unit(benchmark::kMillisecond);

void BM_PaintAllRegions(benchmark::State& bench) {
    if (!startScreen(bench)) return;
    CampaignState state{};
    newGame(state);
    if (!drawMainScreen(bench)) return;
    int style = 0;
    for (auto _ : bench) {
        // Alternate styles so that every fill really changes the pixels.
        for (int region = 1; region <= regionCount; ++region) paintCounty(state, region, style);
        style = (style + 1) % 3;
        benchmark::DoNotOptimize(framebuffer()[320 * 240]);
    }
}
BENCHMARK(BM_PaintAllRegions)->Unit(benchmark::kMillisecond);

}  // namespace
