// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>
#include <vector>

#include "program/run_program.h"

// Last: the calls game code must not make stop compiling here.
#include "pc/forbidden.h"

int main(int argc, char** argv) {
    return runProgram(std::vector<std::string>(argv, argv + argc));
}
