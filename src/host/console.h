// SPDX-License-Identifier: GPL-3.0-or-later
// The text screen before graphics start, and the error stream after.
#pragma once

#include <functional>
#include <string>

void writeTextLine(const std::string& line);   // standard output
void writeErrorLine(const std::string& line);  // standard error

// Runs `noisy` with the process's standard error going nowhere. Lines written
// through writeErrorLine meanwhile, from any thread, wait until it is back.
void withErrorsSilenced(const std::function<void()>& noisy);
