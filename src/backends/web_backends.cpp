// SPDX-License-Identifier: GPL-3.0-or-later
// The browser build's choice: the page is its only machine.
#include "backends/backends.h"

std::unique_ptr<Backend> makeBackend(const BackendOptions& options, const BackendServices& services,
                                     std::string& error, int& exitCode) {
    if (options.headless) {
        error = "the browser build has no headless backend";
        exitCode = 2;
        return nullptr;
    }
    return makeWebBackend(options, services, error, exitCode);
}
