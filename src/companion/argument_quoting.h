// SPDX-License-Identifier: GPL-3.0-or-later
// A command line for CreateProcessW from a list of arguments, written so that
// the C run-time and CommandLineToArgvW both read back exactly that list.
#pragma once

#include <string>
#include <vector>

// One argument as the command line's parsers read it back: quoted where it
// is empty or holds a blank or a quote, with the backslashes before a quote
// and before the closing quote doubled.
std::wstring quoteArgument(const std::wstring& argument);
// The arguments, each quoted, one blank between them.
std::wstring commandLine(const std::vector<std::wstring>& arguments);
