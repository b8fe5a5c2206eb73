// SPDX-License-Identifier: GPL-3.0-or-later
// The console companion hands its arguments to the game through one command
// line: each must come out of the game's parser as it went in, one argument
// as one, whatever blanks, quotes and backslashes it holds.
#include "companion/argument_quoting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// How the Microsoft C run-time and CommandLineToArgvW split the arguments
// after the program's name: 2n backslashes and a quote are n backslashes
// and a quote that opens or closes; 2n+1 and a quote are n and a quote of
// the argument; other backslashes are themselves.
std::vector<std::wstring> parsedByWindows(const std::wstring& line) {
    std::vector<std::wstring> arguments;
    size_t i = 0;
    for (;;) {
        while (i < line.size() && (line[i] == L' ' || line[i] == L'\t')) ++i;
        if (i == line.size()) return arguments;
        std::wstring argument;
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != L' ' && line[i] != L'\t'))) {
            size_t backslashes = 0;
            while (i < line.size() && line[i] == L'\\') ++backslashes, ++i;
            if (i < line.size() && line[i] == L'"') {
                argument.append(backslashes / 2, L'\\');
                if (backslashes % 2) {
                    argument += L'"';
                } else if (quoted && i + 1 < line.size() && line[i + 1] == L'"') {
                    argument += L'"';  // "" inside quotes: a quote, still quoted
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                argument.append(backslashes, L'\\');
                if (i < line.size() && (quoted || (line[i] != L' ' && line[i] != L'\t')))
                    argument += line[i++];
            }
        }
        arguments.push_back(argument);
    }
}

TEST(ArgumentQuoting, EachArgumentIsWrittenAsWindowsReadsIt) {
    const struct {
        const wchar_t* argument;
        const wchar_t* written;
    } cases[] = {
        {L"--headless", L"--headless"},
        {L"", L"\"\""},
        {L"C:\\Saved games\\first.txt", L"\"C:\\Saved games\\first.txt\""},
        {L"C:\\scripts\\", L"C:\\scripts\\"},              // no blank: the backslash is itself
        {L"C:\\my scripts\\", L"\"C:\\my scripts\\\\\""},  // before the closing quote: doubled
        {L"\\\\server\\share", L"\\\\server\\share"},
        {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
        {L"a\\\"b", L"\"a\\\\\\\"b\""},  // a backslash before a quote: three
        {L"\"", L"\"\\\"\""},
        {L"tab\there", L"\"tab\there\""},
        {L"line\nend", L"\"line\nend\""},
        {L"M\u00e4ngija \u00f5htu", L"\"M\u00e4ngija \u00f5htu\""},
    };
    for (const auto& c : cases) EXPECT_EQ(quoteArgument(c.argument), c.written) << c.argument;
    EXPECT_EQ(commandLine({L"--script", L"C:\\my scripts\\", L"", L"--seed"}),
              L"--script \"C:\\my scripts\\\\\" \"\" --seed");
}

// Every string of up to six characters from the ones that matter, and a few
// longer ones, read back whole and in order beside its neighbours.
TEST(ArgumentQuoting, EveryArgumentComesBackAsItWent) {
    const std::wstring alphabet = L"a \"\\\t";
    std::vector<std::wstring> all = {L""};
    for (size_t start = 0, length = 1; length <= 6; ++length) {
        const size_t end = all.size();
        for (size_t i = start; i < end; ++i)
            for (const wchar_t c : alphabet) all.push_back(all[i] + c);
        start = end;
    }
    all.push_back(L"\\\\\\\"\\\\ \"\" \\");
    all.push_back(L"--data=C:\\Program Files\\Sirvetu\\data\\");
    size_t differing = 0;
    for (const std::wstring& argument : all) {
        const std::vector<std::wstring> arguments = {L"x", argument, argument + L"\\", L"y"};
        if (parsedByWindows(commandLine(arguments)) != arguments) ++differing;
    }
    EXPECT_EQ(differing, 0u) << "of " << all.size();
}

}  // namespace
