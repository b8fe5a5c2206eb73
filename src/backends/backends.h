// SPDX-License-Identifier: GPL-3.0-or-later
// The backends, each made by a factory of this form; a program's choice of
// backends (the *_backends.cpp files beside this) calls them.
#pragma once

#include <memory>
#include <string>

#include "pc/backend.h"

std::unique_ptr<Backend> makeHeadlessBackend(const BackendOptions& options, const BackendServices& services,
                                             std::string& error, int& exitCode);
std::unique_ptr<Backend> makeSdlBackend(const BackendOptions& options, const BackendServices& services,
                                        std::string& error, int& exitCode);
std::unique_ptr<Backend> makeWebBackend(const BackendOptions& options, const BackendServices& services,
                                        std::string& error, int& exitCode);

// SDL's simple message box, which needs no window of the game's.
void showSdlErrorBox(const std::string& title, const std::string& text);
