// SPDX-License-Identifier: GPL-3.0-or-later
// The language of every text the game draws. Texts are keyed by their
// Estonian wording, which the sources hold as UTF-8; a compiled catalogue
// (EN.CAT in the data folder, made from po/en.po) gives the other language.
// Estonian needs no catalogue and comes out byte for byte as written.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Marks a text for the catalogue where it stands in a table; it is looked up
// where it is drawn.
#define N_(text) text
// The same for a text with a context, looked up with trc.
#define NC_(context, text) text

// A catalogue file checked whole: every offset and length lies inside it and
// the keys ascend, so the look-up can trust it.
struct Catalogue {
    std::vector<uint8_t> bytes;
    uint32_t count = 0;
};

// The file's layout, little-endian:
//   0  8  "SIRVCAT1"
//   8  4  number of entries
//  12  4  size of the text pool
//  16     entries of 16 bytes: key offset, key length, text offset, text
//         length, all into the pool, the keys in ascending byte order
//         then the pool
// A key is the Estonian text in code page 437, after its context and a 0x04
// where it has one, as gettext joins them; the text is the translation in
// code page 437.
constexpr char catalogueMagic[8] = {'S', 'I', 'R', 'V', 'C', 'A', 'T', '1'};
constexpr size_t catalogueHeaderSize = 16;
constexpr size_t catalogueEntrySize = 16;

[[nodiscard]] bool readCatalogue(const std::vector<uint8_t>& bytes, Catalogue& catalogue, std::string& error);
// The translation of a code page 437 key, or nothing.
[[nodiscard]] bool findTranslation(const Catalogue& catalogue, std::string_view key, std::string_view& text);

// "et" or "en". English reads EN.CAT from the data folder; when that is
// missing or damaged the game stays Estonian, says so in one line on stderr
// and returns false.
bool useLanguage(const std::string& code);
// Estonian again, with no catalogue: for tests and a new start.
void useEstonian();
bool translating();

// The text in the current language, in code page 437.
std::string tr(std::string_view utf8);
// The same for a text whose translation depends on where it stands.
std::string trc(std::string_view context, std::string_view utf8);
// A text already in code page 437 (a menu's item, a table's entry).
std::string trBytes(std::string_view key);

// Fills the %s and %d of a translated pattern with `parts`, in order; "%%"
// is a percent sign. A pattern with fewer places drops the rest, one with
// more leaves them empty, so a hand-edited catalogue cannot make it fail.
std::string fillIn(std::string_view pattern, std::initializer_list<std::string_view> parts);
