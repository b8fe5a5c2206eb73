// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of the fills every map repaint is made of.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "pc/graphics.h"

namespace {

void fullScreenFloodFill(benchmark::State& state) {
    ensureBenchGraphics();
    clearDevice();
    int colour = 1;
    for (auto _ : state) {
        setFillStyle(static_cast<int>(state.range(0)), colour);
        floodFill(320, 240, 15);  // nothing on the screen bounds it
        colour = colour % 14 + 1;
    }
    state.SetItemsProcessed(state.iterations() * screenWidth * screenHeight);
}
BENCHMARK(fullScreenFloodFill)->Arg(SolidFill)->Arg(HatchFill)->Unit(benchmark::kMicrosecond);

}  // namespace
