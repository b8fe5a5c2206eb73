// SPDX-License-Identifier: GPL-3.0-or-later
// How the run log writes the game's bytes, and how the script finds a field
// of the state dump, with dumps of a shape the campaign's own never has.
#include "program/run_log.h"

#include "pc/backend.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "support/harness.h"

namespace {

// The reverse of the log's quoting, as a reader of the log would write it.
std::string unquoted(const std::string& quoted) {
    std::string utf8;
    for (size_t i = 1; i + 1 < quoted.size(); ++i) {
        if (quoted[i] != '\\') {
            utf8 += quoted[i];
        } else if (quoted[i + 1] == 'x') {
            utf8 += static_cast<char>(std::stoi(quoted.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            utf8 += quoted[++i];
        }
    }
    return cp437(utf8);
}

TEST(RunLogText, IsQuotedUtf8WithEscapes) {
    const struct {
        std::string bytes;
        std::string written;
    } cases[] = {
        {"See maakond on vaba", "\"See maakond on vaba\""},
        {"", "\"\""},
        {cp437("Jätkamine, Võru, Ülekanne"), "\"Jätkamine, Võru, Ülekanne\""},
        {"\x93", "\"õ\""},                       // the game's õ, not the code page's ô
        {"\xE1\xDB", "\"ß█\""},                  // the rest of the code page as it stands
        {"say \"no\"", "\"say \\\"no\\\"\""},    // a quote cannot end the text early
        {"a\\n", "\"a\\\\n\""},                  // nor a backslash start an escape
        {"one\ntwo\r", "\"one\\x0Atwo\\x0D\""},  // one line per event
        {std::string("\0\x1F\x7F", 3), "\"\\x00\\x1F\\x7F\""},
    };
    for (const auto& c : cases) EXPECT_EQ(logQuoted(c.bytes), c.written) << c.written;
}

TEST(RunLogText, GivesEveryByteBack) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string written = logQuoted(all);
    EXPECT_EQ(written.find('\n'), std::string::npos);
    EXPECT_EQ(unquoted(written), all);
}

// The script's expect-state against a dump that the test hands over.
int runChecks(const std::string& script, const std::string& dump) {
    startHeadless(script);
    setStateReporter([dump] { return dump; });
    int code = -1;
    try {
        for (int i = 0; i < 100; ++i) keyPressed();
    } catch (const ProgramExit& exit) {
        code = exit.code;
    }
    stopHeadless();
    return code;
}

TEST(ExpectState, ComparesTopLevelFieldsAsWritten) {
    // Names and values that hide a field of the same name deeper down or
    // inside a string, and blanks around the values.
    const std::string dump =
        R"({"inner":{"money":1,"list":[2]}, "note":"a,\"money\":3}", "list":[4,{"money":5}] ,)"
        R"( "money" : -6 ,"last":{})";
    const struct {
        std::string line;
        int code;
    } cases[] = {
        {"expect-state money -6", 0},
        {"expect-state money 1", 3},
        {"expect-state money 3", 3},
        {"expect-state money 5", 3},
        {"expect-state inner {\"money\":1,\"list\":[2]}", 0},
        {"expect-state note \"a,\\\"money\\\":3}\"", 0},
        {"expect-state list [4,{\"money\":5}]", 0},
        {"expect-state last {}", 0},
        {"expect-state Money -6", 3},
        {"expect-state a 1", 3},
    };
    for (const auto& c : cases) EXPECT_EQ(runChecks(c.line + "\n", dump), c.code) << c.line;
}

TEST(ExpectState, ADumpThatIsNoObjectHasNoFields) {
    for (const std::string dump : {"", "[1,2]", "{\"money\":", "{\"money", "{\"a\":\"}"})
        EXPECT_EQ(runChecks("expect-state money 1\n", dump), 3) << dump;
}

}  // namespace
