// SPDX-License-Identifier: GPL-3.0-or-later
// Game texts are single bytes of code page 437; the letter õ, which the code
// page lacks, is stored as 0x93. Source files are UTF-8, so texts are written
// naturally and converted once.
#pragma once

#include <string>
#include <string_view>

std::string cp437(std::string_view utf8);
std::string utf8FromCp437(std::string_view bytes);
// The byte of one character, or -1 where the code page has none.
int cp437Code(char32_t codePoint);
