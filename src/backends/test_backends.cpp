// SPDX-License-Identifier: GPL-3.0-or-later
// For the tests: the scripted backend alone, so that no test needs a display
// or links SDL.
#include "pc/backend.h"
#include "program/platform.h"

std::unique_ptr<Backend> makeBackend(const PlatformOptions& options, InputSink& input, std::string& error,
                                     int& exitCode) {
    if (options.headless) return makeHeadlessBackend(options, input, error, exitCode);
    error = "no display: this build has only the headless backend; use --headless";
    exitCode = 1;
    return nullptr;
}
