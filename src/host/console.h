// SPDX-License-Identifier: GPL-3.0-or-later
// The text screen before graphics start, and the error stream after.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Each writes one line. Whatever it holds reaches the terminal as
// printable(line): a name from the command line or a byte of a damaged file
// can neither retitle the terminal nor start a line of its own.
void writeTextLine(const std::string& line);   // standard output
void writeErrorLine(const std::string& line);  // standard error
// Text of the program's own over several lines (the help), line by line.
void writeTextLines(const std::string& text);
void writeErrorLines(const std::string& text);

// `bytes` with every control byte, and every byte that is not part of a
// character of UTF-8, written as \xNN; C1 controls count as control bytes.
std::string printable(const std::string& bytes);

// The lines given to writeErrorLine and writeTextLine since the program
// started, as printed, for a player who has no terminal to read them on: the
// most recent ones, at most `keptErrorLines`.
constexpr size_t keptErrorLines = 24;
std::vector<std::string> linesTold();
// A new run of the program has told nothing yet.
void forgetLinesTold();
// True when what is printed reaches a person: stdout or stderr is a
// terminal, and the program was not started by the desktop.
bool consoleSeen();

// Runs `noisy` with the process's standard error going nowhere. Lines written
// through writeErrorLine meanwhile, from any thread, wait until it is back.
void withErrorsSilenced(const std::function<void()>& noisy);
