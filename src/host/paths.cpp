// SPDX-License-Identifier: GPL-3.0-or-later
// The options the program runs with. configurePaths is their one writer: the
// file look-ups need the folders before any backend starts, and starting the
// platform goes through it too.
#include "program/command_line.h"
#include "program/platform.h"

namespace {

PlatformOptions options;

}  // namespace

void configurePaths(const PlatformOptions& given) {
    options = given;
}

const PlatformOptions& platformOptions() {
    return options;
}
