// SPDX-License-Identifier: GPL-3.0-or-later
// The program from its first line to its exit code.
#pragma once

#include <string>
#include <vector>

extern const char* const requiredFiles[15];

// args[0] is the program name. Returns the exit code.
int runProgram(const std::vector<std::string>& args);
