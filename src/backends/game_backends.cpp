// SPDX-License-Identifier: GPL-3.0-or-later
// The game's choice: the scripted backend when asked for, else the real machine.
#include "backends/backends.h"

std::unique_ptr<Backend> makeBackend(const BackendOptions& options, const BackendServices& services,
                                     std::string& error, int& exitCode) {
    if (options.headless) return makeHeadlessBackend(options, services, error, exitCode);
    return makeSdlBackend(options, services, error, exitCode);
}

void showErrorBox(const std::string& title, const std::string& text) {
    showSdlErrorBox(title, text);
}
