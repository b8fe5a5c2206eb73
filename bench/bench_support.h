// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmarks run the game's own code on the headless backend, as the tests do.
#pragma once

#include <string>

// Starts the headless platform afresh on the build's data, with `script` as its
// input, and the graphics mode, writing the run log to `logPath` if one is
// named. The saved games go into `saveDir`, by default a folder in the
// temporary folder. False with a message on failure.
bool startBenchPlatform(const std::string& script, std::string& error, const std::string& logPath = "",
                        const std::string& saveDir = "");
// A folder for saved games in memory (tmpfs), or nothing where there is none.
std::string memorySaveDir();
// Starts it once, with no input, for benchmarks that only draw; exits on failure.
void ensureBenchGraphics();
