// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/translation.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "host/console.h"
#include "host/files.h"
#include "pc/cp437.h"
#include "ui/testing.h"

// Last: the calls game code must not make stop compiling here.
#include "pc/forbidden.h"

namespace {

// Far more than the game's texts; a count beyond it is damage, not a catalogue.
constexpr uint32_t largestCount = 100000;
// Sits between context and text in the keys trc builds, so one Estonian wording under two contexts
// makes two separate keys.
constexpr char contextSeparator = '\x04';

Catalogue active;
// Kept apart from the catalogue itself because one with no entries is valid and still counts as
// loaded.
bool activeLoaded = false;
std::vector<std::string> misses;

// Builds the number byte by byte, lowest first, whatever the host's byte order or alignment: 10 27
// 00 00 in hex gives 10000. The caller makes sure that at + 3 lies inside.
uint32_t word(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

struct Entry {
    uint32_t keyOffset, keyLength, textOffset, textLength;
};

Entry entryAt(const std::vector<uint8_t>& bytes, uint32_t i) {
    const size_t at = catalogueHeaderSize + size_t{i} * catalogueEntrySize;
    return {word(bytes, at), word(bytes, at + 4), word(bytes, at + 8), word(bytes, at + 12)};
}

// A view into bytes, not a copy: it dies when the vector changes or goes. Nothing is checked here;
// readCatalogue has passed the offsets through fits first.
std::string_view poolText(const std::vector<uint8_t>& bytes, size_t pool, uint32_t offset, uint32_t length) {
    return {reinterpret_cast<const char*>(bytes.data()) + pool + offset, length};
}

// Compares the length with what is left after the offset. In a pool of 100, offset 90 takes length
// 10 but not 11, and offset 100 takes only an empty text.
bool fits(uint64_t offset, uint64_t length, uint64_t poolSize) {
    return offset <= poolSize && length <= poolSize - offset;
}

// Without a catalogue the key is the answer and no miss is noted. With one, an unknown key still
// comes back as Estonian, but is noted once.
std::string lookUp(const std::string& key) {
    if (!activeLoaded) return key;
    std::string_view text;
    if (findTranslation(active, key, text)) return std::string(text);
    if (std::find(misses.begin(), misses.end(), key) == misses.end()) misses.push_back(key);
    return key;
}

}  // namespace

// Each check makes the next one's reads possible: header, count, total size, then entries. The
// catalogue is written only after the last, so a failure leaves the caller's as it was.
bool readCatalogue(const std::vector<uint8_t>& bytes, Catalogue& catalogue, std::string& error) {
    if (bytes.size() < catalogueHeaderSize || std::memcmp(bytes.data(), catalogueMagic, 8) != 0) {
        error = "not a catalogue";
        return false;
    }
    const uint32_t count = word(bytes, 8);
    const uint32_t poolSize = word(bytes, 12);
    if (count > largestCount) {
        error = "it claims " + std::to_string(count) + " texts";
        return false;
    }
    // Worked out in 64 bits so that a large count cannot wrap. Two entries and a pool of 40 need
    // exactly 16 + 32 + 40 = 88 bytes; a shorter or longer file is refused.
    const uint64_t pool = catalogueHeaderSize + uint64_t{count} * catalogueEntrySize;
    if (pool + poolSize != bytes.size()) {
        error =
            std::to_string(bytes.size()) + " bytes, where its counts need " + std::to_string(pool + poolSize);
        return false;
    }
    std::string_view previous;
    for (uint32_t i = 0; i < count; ++i) {
        const Entry e = entryAt(bytes, i);
        if (!fits(e.keyOffset, e.keyLength, poolSize) || !fits(e.textOffset, e.textLength, poolSize)) {
            error = "text " + std::to_string(i + 1) + " lies outside the file";
            return false;
        }
        const std::string_view key = poolText(bytes, static_cast<size_t>(pool), e.keyOffset, e.keyLength);
        // Equal keys are refused too, since the binary search needs strict order. The comparison
        // takes chars as unsigned bytes, so letters above 127 sort after ASCII.
        if (i > 0 && key <= previous) {
            error = "text " + std::to_string(i + 1) + " is out of order";
            return false;
        }
        previous = key;
    }
    catalogue.bytes = bytes;
    catalogue.count = count;
    return true;
}

// Binary search over the half-open range from low to high. On success the text points into the
// catalogue's bytes; on failure it is left untouched. An empty catalogue never enters the loop.
bool findTranslation(const Catalogue& catalogue, std::string_view key, std::string_view& text) {
    const size_t pool = catalogueHeaderSize + size_t{catalogue.count} * catalogueEntrySize;
    uint32_t low = 0, high = catalogue.count;
    while (low < high) {
        const uint32_t middle = low + (high - low) / 2;
        const Entry e = entryAt(catalogue.bytes, middle);
        const std::string_view here = poolText(catalogue.bytes, pool, e.keyOffset, e.keyLength);
        if (here == key) {
            text = poolText(catalogue.bytes, pool, e.textOffset, e.textLength);
            return true;
        }
        if (here < key)
            low = middle + 1;
        else
            high = middle;
    }
    return false;
}

void useEstonian() {
    active = Catalogue{};
    activeLoaded = false;
    misses.clear();
}

bool useLanguage(const std::string& code) {
    // Reset first, so that every failure below leaves the game in Estonian with an empty list of
    // misses.
    useEstonian();
    if (code != "en") return true;
    const std::optional<std::vector<uint8_t>> bytes = readDataFile("EN.CAT");
    // Stands when there are no bytes, as readCatalogue is then not called; otherwise its own
    // reason replaces this one.
    std::string error = "the file is missing or cannot be read";
    Catalogue read;
    if (!bytes || !readCatalogue(*bytes, read, error)) {
        writeErrorLine("sirvetu: EN.CAT: " + error + "; the game stays in Estonian");
        return false;
    }
    active = std::move(read);
    activeLoaded = true;
    return true;
}

bool translating() {
    return activeLoaded;
}

std::string tr(std::string_view utf8) {
    return lookUp(cp437(utf8));
}

std::string trc(std::string_view context, std::string_view utf8) {
    if (!activeLoaded) return cp437(utf8);
    std::string key = cp437(context);
    key += contextSeparator;
    key += cp437(utf8);
    std::string_view text;
    // Does not go through lookUp, whose fallback is the whole key: the context and separator would
    // be drawn with the text.
    if (findTranslation(active, key, text)) return std::string(text);
    if (std::find(misses.begin(), misses.end(), key) == misses.end()) misses.push_back(key);
    return cp437(utf8);
}

std::string trBytes(std::string_view key) {
    return lookUp(std::string(key));
}

// Parts are put in as they are and not scanned again: "%s: %d%%" with "Laev" and "3" gives "Laev:
// 3%". An unknown letter after a percent sign is kept with it.
std::string fillIn(std::string_view pattern, std::initializer_list<std::string_view> parts) {
    std::string out;
    auto next = parts.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // A percent sign at the very end is plain text; without this test the read of the next
        // character would pass the end.
        if (c != '%' || i + 1 == pattern.size()) {
            out += c;
            continue;
        }
        const char kind = pattern[++i];
        if (kind == 's' || kind == 'd') {
            if (next != parts.end()) out += *next++;
        } else {
            out += '%';
            if (kind != '%') out += kind;
        }
    }
    return out;
}

const std::vector<std::string>& missingTranslations() {
    return misses;
}
