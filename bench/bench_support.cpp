// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "pc/graphics.h"
#include "program/platform.h"

// Stops any running platform, then brings up a headless one and its graphics for a benchmark;
// drawing benchmarks share one start through the check for active graphics.
bool startBenchPlatform(const std::string& script, std::string& error, const std::string& logPath,
                        const std::string& saveDir) {
    stopPlatform();
    PlatformOptions options;
    options.dataDir = SIRVETU_DATA_DIR;
    options.saveDir =
        saveDir.empty() ? (std::filesystem::temp_directory_path() / "sirvetu-bench").string() : saveDir;
    options.headless = true;
    options.script = script;
    options.scriptName = "bench";
    options.logPath = logPath;
    std::filesystem::create_directories(options.saveDir);
    // Graphics start only if the platform did, since && stops at the first failure.
    return startPlatform(options, error) && initGraph(error);
}

std::string memorySaveDir() {
    std::error_code ec;
    // With ec, a failed lookup counts as no folder instead of throwing. Callers must check for the
    // empty result, which startBenchPlatform would take as its default folder.
    if (!std::filesystem::is_directory("/dev/shm", ec)) return "";
    return "/dev/shm/sirvetu-bench-" + std::to_string(getpid());
}

void ensureBenchGraphics() {
    if (graphicsActive()) return;
    std::string error;
    if (!startBenchPlatform("", error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
}
