// SPDX-License-Identifier: GPL-3.0-or-later
// The game's choice: the scripted backend when asked for, else the real machine.
#include "pc/backend.h"
#include "program/platform.h"

std::unique_ptr<Backend> makeBackend(const PlatformOptions& options, InputSink& input, std::string& error,
                                     int& exitCode) {
    if (options.headless) return makeHeadlessBackend(options, input, error, exitCode);
    return makeSdlBackend(options, input, error, exitCode);
}
