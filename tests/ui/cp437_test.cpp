// SPDX-License-Identifier: GPL-3.0-or-later
#include "pc/cp437.h"

#include <gtest/gtest.h>

// Checks the conversion between UTF-8 and code page 437 in both directions: a table of known
// pairs, input without a counterpart, and a round trip over all 256 byte values.
TEST(CodePage, EstonianLettersTakeTheirBytes) {
    // One literal is split after \x93 because the d that follows is a hex digit and would be read
    // as part of the escape.
    const struct {
        const char* utf8;
        const char* bytes;
    } cases[] = {
        {"Jätkamine", "J\x84tkamine"},
        {"Ülekanne", "\x9Alekanne"},
        {"Mõhu", "M\x93hu"},
        {"Sõdurid",
         "S\x93"
         "durid"},
        {"Öö", "\x99\x94"},
        {"Ää", "\x8E\x84"},
        {"Õ", "\xE5"},
        {"ü", "\x81"},
        {"abc 123 !", "abc 123 !"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp437(c.utf8), c.bytes) << c.utf8;
        EXPECT_EQ(utf8FromCp437(c.bytes), c.utf8) << c.utf8;
    }
}

TEST(CodePage, UnknownAndBrokenInputBecomesOneQuestionMarkEach) {
    EXPECT_EQ(cp437("a€b"), "a?b");
    EXPECT_EQ(cp437("\xC3"), "?");    // cut short
    EXPECT_EQ(cp437("\x80z"), "?z");  // stray continuation
    EXPECT_EQ(cp437("\xC3z"), "?z");  // lead without continuation
    EXPECT_EQ(cp437("😀"), "?");       // beyond the code page
    EXPECT_EQ(cp437("é±"), "\x82\xF1");
}

TEST(CodePage, EveryByteComesBackTheSame) {
    for (int b = 0; b < 256; ++b) {
        // Built with a length, so byte 0 gives a string of one character and not an empty one.
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(cp437(utf8FromCp437(byte)), byte) << b;
    }
}
