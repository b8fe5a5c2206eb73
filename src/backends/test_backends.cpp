// SPDX-License-Identifier: GPL-3.0-or-later
// For the tests: the scripted backend alone, so that no test needs a display
// or links SDL.
#include "backends/backends.h"

std::unique_ptr<Backend> makeBackend(const BackendOptions& options, const BackendServices& services,
                                     std::string& error, int& exitCode) {
    if (options.headless) return makeHeadlessBackend(options, services, error, exitCode);
    error = "no display: this build has only the headless backend; use --headless";
    exitCode = 1;
    return nullptr;
}

// A test reads the error stream; a box would wait for a click.
void showErrorBox(const std::string& /*title*/, const std::string& /*text*/) {}
