// SPDX-License-Identifier: GPL-3.0-or-later
#include "companion/argument_quoting.h"

// Builds a Windows command line by quoting arguments one by one and joining them with blanks.
// quoteArgument only counts a run of backslashes until the next character shows whether they must
// be doubled.
std::wstring quoteArgument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes stand for themselves unless a quote follows them.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    // The closing quote comes next, so a trailing run is doubled too.
    quoted.append(backslashes * 2, L'\\');
    quoted += L'"';
    return quoted;
}

std::wstring commandLine(const std::vector<std::wstring>& arguments) {
    std::wstring line;
    for (const std::wstring& argument : arguments) {
        // Empty only before the first argument, as even an empty one yields two quotes.
        if (!line.empty()) line += L' ';
        line += quoteArgument(argument);
    }
    return line;
}
