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
#include "platform/graphics.h"
#include "platform/platform.h"

namespace {

void startScreen() {
    ensureBenchGraphics();
    PictureBuffer picture;
    loadSprite(550, 400, "linnus.spr", picture, spriteFortress);
}

void paintAll(const CampaignState& state) {
    for (int region = 1; region <= regionCount; ++region) {
        paintCounty(state, region, region <= countyCount ? state.counties[region].owner : 1);
    }
}

void BM_MainScreenAndAllRegions(benchmark::State& bench) {
    startScreen();
    CampaignState state{};
    newGame(state);
    for (auto _ : bench) {
        mainScreen();
        paintAll(state);
        benchmark::DoNotOptimize(framebuffer()[320 * 240]);
    }
}
BENCHMARK(BM_MainScreenAndAllRegions)->Unit(benchmark::kMillisecond);

void BM_PaintAllRegions(benchmark::State& bench) {
    startScreen();
    CampaignState state{};
    newGame(state);
    mainScreen();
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
