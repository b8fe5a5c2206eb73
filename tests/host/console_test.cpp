// SPDX-License-Identifier: GPL-3.0-or-later
// What reaches the terminal of a name or a line the game did not write
// itself: characters as they are, every other byte as \xNN.
#include "host/console.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Printable, KeepsCharactersAndEscapesEveryOtherByte) {
    using namespace std::string_literals;
    const struct {
        std::string bytes;
        std::string shown;
    } cases[] = {
        {"plain /path/to/sirvetu.conf", "plain /path/to/sirvetu.conf"},
        {"Võrtsjärv ü", "Võrtsjärv ü"},
        {"\x1b]0;owned\x07", "\\x1B]0;owned\\x07"},
        {"a\nb\rc\td\x7f", "a\\x0Ab\\x0Dc\\x09d\\x7F"},
        {"before\0after"s, "before\\x00after"},
        // C1 controls: a terminal takes U+009B for ESC [.
        {"\xc2\x9b"
         "31m",
         "\\xC2\\x9B31m"},
        // Not UTF-8: a code page's byte, an overlong slash, a surrogate, a
        // sequence cut short at the end.
        {"\x93", "\\x93"},
        {"\xc0\xaf", "\\xC0\\xAF"},
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},
        {"ok\xe2\x82", "ok\\xE2\\x82"},
        {"\xf0\x9f\x8f\xb0", "\xf0\x9f\x8f\xb0"},
    };
    for (const auto& c : cases) EXPECT_EQ(printable(c.bytes), c.shown);
}

TEST(Printable, ALineIsWrittenWholeAndKeptForThePlayerWithoutATerminal) {
    using namespace std::string_literals;
    ::testing::internal::CaptureStderr();
    writeErrorLine("sirvetu: line 2: unknown key \"\x1b[2J\0rest\"; kept"s);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "sirvetu: line 2: unknown key \"\\x1B[2J\\x00rest\"; kept\n");
    ASSERT_FALSE(linesTold().empty());
    EXPECT_EQ(linesTold().back(), "sirvetu: line 2: unknown key \"\\x1B[2J\\x00rest\"; kept");
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 100; ++i) writeErrorLines("one\ntwo\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr().size(), 800u);
    EXPECT_EQ(linesTold().size(), keptErrorLines);
}

}  // namespace
