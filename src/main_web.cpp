// SPDX-License-Identifier: GPL-3.0-or-later
// The browser build's entry: as main.cpp, and the page hears how the program
// ended, also when it ended before the game began (a bad address, a replay
// that cannot play), so that it can say why instead of loading for ever.
#include <emscripten.h>

#include <string>
#include <vector>

#include "program/run_program.h"

// Last: the calls game code must not make stop compiling here.
#include "pc/forbidden.h"

// clang-format off
EM_JS(void, sirvetu_web_ended, (int code), { Module.sirvetu.programEnded(code); });
// clang-format on

int main(int argc, char** argv) {
    const int code = runProgram(std::vector<std::string>(argv, argv + argc));
    sirvetu_web_ended(code);
    return code;
}
