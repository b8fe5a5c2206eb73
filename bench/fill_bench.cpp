// The cost of the fills every map repaint is made of.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/graphics.h"
#include "platform/platform.h"

namespace {

bool startGraphics() {
    static bool started = [] {
        PlatformOptions options;
        options.headless = true;
        options.dataDir = SIRVETU_DATA_DIR;
        std::string error;
        return startPlatform(options, error) && initGraph(error);
    }();
    return started;
}

void fullScreenFloodFill(benchmark::State& state) {
    if (!startGraphics()) {
        state.SkipWithError("no graphics");
        return;
    }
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
