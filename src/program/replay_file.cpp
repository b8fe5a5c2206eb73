// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/replay_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

#include "pc/screen.h"

namespace {

// A run of readings far longer than any session: a hand-edited count must
// not make the replay spin for days.
constexpr uint64_t clockReadingLimit = uint64_t{1} << 40;
// A day in milliseconds, 86400000, which fits 32 bits, so the narrowing cast in clock() loses
// nothing.
constexpr uint32_t clockDeltaLimit = 24u * 3600 * 1000;
constexpr uint64_t pollLimit = uint64_t{1} << 50;
// A mark is found by its index in a 16-bit field of its event.
constexpr size_t markLimit = 65536;
// A session of a year of play; a window's replay waits no longer.
constexpr uint64_t timeLimit = uint64_t{366} * 24 * 3600 * 1000;
// Months' ends in a hundred years of play and more.
constexpr size_t monthLimit = 100000;

// A character's place here is its value, for base64Digit() and base64() alike. The array also
// holds a closing NUL, so searches stop after 64.
constexpr char base64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Splits at spaces only; a run of them counts as one, so no word is ever empty. The words are
// views into the line and last only as long as the text behind it.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        // After trailing spaces the outer loop gets here with start at the end of the line, and
        // there is no word to add.
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// The whole word must be decimal digits: a sign, a trailing letter or a value too large for 64
// bits fails. `value` may have changed even when the answer is false, so callers use it only after
// true.
bool number(std::string_view word, uint64_t high, uint64_t& value) {
    if (word.empty()) return false;
    const auto [end, failure] = std::from_chars(word.data(), word.data() + word.size(), value);
    return failure == std::errc{} && end == word.data() + word.size() && value <= high;
}

// Wants exactly two digits for each byte of T, leading zeros included: eight for a uint32_t,
// sixteen for a uint64_t. Both cases of letters pass, a 0x prefix does not.
template <typename T>
bool hexNumber(std::string_view word, T& value) {
    if (word.size() != 2 * sizeof(T)) return false;
    const auto [end, failure] = std::from_chars(word.data(), word.data() + word.size(), value, 16);
    return failure == std::errc{} && end == word.data() + word.size();
}

int base64Digit(char c) {
    const char* at = std::find(base64Digits, base64Digits + 64, c);
    return at == base64Digits + 64 ? -1 : static_cast<int>(at - base64Digits);
}

// Strict: only the length that `size` bytes take, padded, and no bits left
// over in the last digit.
bool unbase64(std::string_view text, size_t size, std::vector<uint8_t>& out) {
    // Checked before anything is reserved, so a large size must be backed by text of that length.
    // Four bytes take (4 + 2) / 3 * 4 = 8 characters.
    if (text.size() != (size + 2) / 3 * 4) return false;
    out.clear();
    out.reserve(size);
    for (size_t i = 0; i < text.size(); i += 4) {
        uint32_t group = 0;
        int pads = 0;
        for (size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // Stays 0 for a pad, which then shifts six zero bits into the group.
            int digit = 0;
            // Pads count only as the last two characters of the last group. Anywhere else '=' goes
            // to base64Digit(), which does not know it, and the text is refused.
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                ++pads;
            } else if (pads > 0 || (digit = base64Digit(c)) < 0) {
                return false;
            }
            group = group << 6 | static_cast<uint32_t>(digit);
        }
        const uint8_t bytes[3] = {static_cast<uint8_t>(group >> 16), static_cast<uint8_t>(group >> 8),
                                  static_cast<uint8_t>(group)};
        for (int k = 0; k < 3 - pads; ++k) out.push_back(bytes[k]);
        // One pad leaves two bytes and two spare bits, two pads one byte and four spare bits.
        // "QQ==" gives 0x410000 and passes as the byte 0x41; "QR==" gives 0x411000 and is refused,
        // so the same bytes have just one spelling.
        if ((pads == 1 && (group & 0xFF) != 0) || (pads == 2 && (group & 0xFFFF) != 0)) return false;
    }
    // The length test cannot tell 4, 5 and 6 bytes apart, as each takes 8 characters. The pads
    // settle it here.
    return out.size() == size;
}

// Turns the words of one line at a time into fields of the ReplayFile, and remembers what later
// lines are checked against. parseReplay() picks the method by section: header() for each header
// line, headerComplete() once, then input() until ended(). file_.format must be set before the
// first call, since the shapes of several lines depend on it.
class Parser {
public:
    Parser(const std::vector<std::string>& dataNames, ReplayFile& file)
        : dataNames_(dataNames), file_(file) {}

    // Needs at least one word in w; parseReplay() skips blank lines.
    bool header(const std::vector<std::string_view>& w, std::string& why) {
        const std::string_view key = w[0];
        uint64_t n = 0;
        if (key == "program" && w.size() >= 2) {
            file_.program = std::string(w[1]);
            // words() dropped the spacing, so the parts are joined again with single spaces. A
            // bare "program" never gets here and ends as an unknown header line.
            for (size_t i = 2; i < w.size(); ++i) file_.program += " " + std::string(w[i]);
            return done(haveProgram_, why);
        }
        if (key == "seed") {
            if (w.size() != 2 || !number(w[1], 4294967295u, n)) return fail("bad seed", why);
            file_.seed = static_cast<uint32_t>(n);
            return done(haveSeed_, why);
        }
        if (key == "day") {
            // The highest value taken is 24 * 3600 * 100 - 1 = 8639999.
            if (w.size() != 2 || !number(w[1], 24u * 3600 * 100 - 1, n)) return fail("bad day", why);
            file_.dayStart = n;
            return done(haveDay_, why);
        }
        if (key == "continue") {
            if (w.size() != 2 || !number(w[1], 1, n)) return fail("continue must be 0 or 1", why);
            file_.continued = n == 1;
            return done(haveContinue_, why);
        }
        if (key == "data") {
            ReplayChecksum sum;
            if (w.size() != 3 || !hexNumber(w[2], sum.crc)) return fail("expected data NAME CRC", why);
            sum.name = std::string(w[1]);
            // Refusing a second mention is what lets headerComplete() compare counts alone.
            for (const auto& seen : file_.data)
                if (seen.name == sum.name) return fail(sum.name + " is named twice", why);
            if (std::find(dataNames_.begin(), dataNames_.end(), sum.name) == dataNames_.end())
                return fail(sum.name + " is not one of the data files", why);
            if (file_.data.size() >= 16) return fail("too many files", why);
            file_.data.push_back(sum);
            return true;
        }
        if (key == "save") return save(w, why);
        return fail("unknown header line '" + std::string(key) + "'", why);
    }

    bool headerComplete(std::string& why) const {
        if (!haveProgram_ || !haveSeed_ || !haveDay_ || !haveContinue_)
            return fail("the header lacks program, seed, day or continue", why);
        // Each name kept is one of dataNames_ and none is there twice, so with distinct dataNames_
        // equal counts mean that all are present. Saves are not required.
        if (file_.data.size() != dataNames_.size()) return fail("the header lacks data files", why);
        return true;
    }

    bool input(const std::vector<std::string_view>& w, std::string& why) {
        if (w[0] == "c") return clock(w, why);
        if (w[0] == "end") return end(w, why);
        ReplayEvent e;
        if (!number(w[0], pollLimit, e.poll)) return fail("expected a poll number", why);
        // The same poll again is fine: several inputs may come at one poll, and they keep the
        // order of their lines.
        if (e.poll < lastPoll_) return fail("poll " + std::string(w[0]) + " goes back", why);
        std::vector<std::string_view> words = w;
        // An optional last word such as @1500 is the time of the input. It is taken off here so
        // that month() and event() can count words without it; at least two words are left.
        if (words.size() > 2 && words.back().size() > 1 && words.back()[0] == '@') {
            if (!number(words.back().substr(1), timeLimit, e.time)) return fail("bad time of input", why);
            words.pop_back();
        }
        if (words.size() >= 2 && words[1] == "month") return month(words, e.poll, why);
        return event(words, e, why);
    }

    bool ended() const { return ended_; }

private:
    bool save(const std::vector<std::string_view>& w, std::string& why) {
        ReplaySave save;
        save.name = std::string(w.size() > 1 ? w[1] : "");
        // Three words mean present unless the third is "none"; more than three mean present. With
        // fewer it is false, and both formats refuse the line below.
        save.present = w.size() == 3 ? w[2] != "none" : w.size() >= 3;
        // Format 1 names a save by its checksum only; the later format carries the bytes
        // themselves.
        if (file_.format == 1) {
            if (w.size() != 3 || (save.present && !hexNumber(w[2], save.crc)))
                return fail("expected save NAME CRC", why);
        } else {
            if (save.name != replaySaveNames[0] && save.name != replaySaveNames[1])
                return fail("a recording keeps only SEISUD.VRK and autosave.vrk, not '" + save.name + "'",
                            why);
            uint64_t size = 0;
            // An empty save is not the same as none: "save NAME 0" has three words, decodes the
            // empty text to no bytes and stays present.
            if (w.size() == 3 && !save.present) {
                // none
            } else if (w.size() < 3 || w.size() > 4 || !number(w[2], replaySaveLimit, size) ||
                       !unbase64(w.size() == 4 ? w[3] : std::string_view(), static_cast<size_t>(size),
                                 save.bytes)) {
                return fail("expected save NAME none, or save NAME SIZE BASE64 of at most " +
                                std::to_string(replaySaveLimit) + " bytes",
                            why);
            }
        }
        for (const auto& seen : file_.saves)
            if (seen.name == save.name) return fail(save.name + " is named twice", why);
        // Matters for format 1, which takes any name. The other format has two names and no
        // repeats.
        if (file_.saves.size() >= 16) return fail("too many files", why);
        file_.saves.push_back(std::move(save));
        return true;
    }

    bool end(const std::vector<std::string_view>& w, std::string& why) {
        uint64_t poll = 0, length = 0;
        const bool format1 = file_.format == 1;
        const bool shaped = format1 ? w.size() == 3 || w.size() == 4 : w.size() == 6;
        // The word count is tested first, so the tests after it may index w freely. In format 1
        // the milliseconds may be left out, and length stays 0.
        if (!shaped || !number(w[1], pollLimit, poll) || (w[2] != "stop" && w[2] != "exit") ||
            (w.size() >= 4 && !number(w[3], UINT64_MAX, length)) ||
            (!format1 && (!hexNumber(w[4], file_.endState) || !hexNumber(w[5], file_.endScreen))))
            return fail(
                format1 ? "expected end POLL stop|exit [MS]" : "expected end POLL stop|exit MS STATE SCREEN",
                why);
        // An end at the very poll of the last input is accepted.
        if (poll < lastPoll_) return fail("the end comes before the last input", why);
        file_.lengthMs = length;
        file_.endPoll = poll;
        file_.endedFromOutside = w[2] == "stop";
        // A format 1 end line has no state or screen value, so there is nothing to compare at the
        // end.
        file_.endChecked = !format1;
        ended_ = true;
        return true;
    }

    bool month(const std::vector<std::string_view>& w, uint64_t poll, std::string& why) {
        MonthCheck check;
        uint64_t year = 0, month = 0;
        // number() bounds the month from above only, hence the separate test for 0.
        if (file_.format == 1 || w.size() != 5 || !number(w[2], 65535, year) || !number(w[3], 12, month) ||
            month == 0 || !hexNumber(w[4], check.state))
            return fail("expected POLL month YEAR MONTH STATE", why);
        if (file_.months.size() >= monthLimit) return fail("too many months", why);
        check.poll = poll;
        check.year = static_cast<unsigned>(year);
        check.month = static_cast<unsigned>(month);
        // Months and inputs share one order of polls: an input after this line may not have a
        // lower poll.
        lastPoll_ = poll;
        file_.months.push_back(check);
        return true;
    }

    bool event(const std::vector<std::string_view>& w, ReplayEvent& e, std::string& why) {
        if (w.size() < 2) return fail("an input line needs what came", why);
        uint64_t a = 0, b = 0, c = 0;
        const std::string_view what = w[1];
        // Both kinds of key have the same shape and differ only in the input they are stored as.
        if (what == "k" || what == "x") {
            if (w.size() != 3 || !number(w[2], 255, a)) return fail("expected a key code 0..255", why);
            e.input = what == "k" ? ReplayInput::key : ReplayInput::extendedKey;
        } else if (what == "m") {
            if (w.size() != 5 || !number(w[2], screenWidth - 1, a) || !number(w[3], screenHeight - 1, b) ||
                !number(w[4], 3, c))
                return fail("expected m X Y BUTTONS on the screen", why);
            e.input = ReplayInput::mouse;
        } else if (what == "mark") {
            ReplayMark mark;
            // Outside format 1 a mark may come with its two hashes or without; format 1 knows only
            // the bare name.
            const bool hashed = w.size() == 5 && file_.format != 1;
            if ((w.size() != 3 && !hashed) || !plainMarkName(std::string(w[2])) ||
                (hashed && (!hexNumber(w[3], mark.state) || !hexNumber(w[4], mark.screen))))
                return fail(file_.format == 1 ? "expected mark NAME" : "expected mark NAME [STATE SCREEN]",
                            why);
            if (file_.marks.size() >= markLimit) return fail("too many marks", why);
            mark.name = std::string(w[2]);
            mark.checked = hashed;
            // Taken before push_back, so it is this mark's own index: 0 for the first, and 65535
            // at most thanks to the limit above.
            a = file_.marks.size();
            file_.marks.push_back(mark);
            e.input = ReplayInput::mark;
        } else {
            return fail("unknown input '" + std::string(what) + "'", why);
        }
        e.a = static_cast<uint16_t>(a);
        e.b = static_cast<uint16_t>(b);
        e.c = static_cast<uint16_t>(c);
        lastPoll_ = e.poll;
        file_.events.push_back(e);
        return true;
    }

    // Each word is DELTA or DELTA*COUNT: "c 0*5 55" stands for five readings of 0 and one of 55. A
    // "c" alone adds nothing.
    bool clock(const std::vector<std::string_view>& w, std::string& why) {
        for (size_t i = 1; i < w.size(); ++i) {
            const std::string_view item = w[i];
            const size_t star = item.find('*');
            uint64_t delta = 0, count = 1;
            // Without a star, substr(0, npos) is the whole item and the count stays 1. "55*"
            // fails, because number() refuses the empty word.
            if (!number(item.substr(0, star), clockDeltaLimit, delta) ||
                (star != std::string_view::npos &&
                 (!number(item.substr(star + 1), UINT32_MAX, count) || count == 0)))
                return fail("bad clock reading '" + std::string(item) + "'", why);
            // Cannot overflow: the sum was at most 2^40 before, and one count adds less than 2^32.
            readings_ += count;
            if (readings_ > clockReadingLimit) return fail("more clock readings than a session makes", why);
            ClockRun run{static_cast<uint32_t>(delta), static_cast<uint32_t>(count)};
            // Equal neighbours are joined, across lines too: 55*2 and then 55*3 become one run of
            // five. The sum is made in 64 bits, and a run that would outgrow 32 starts a new
            // entry.
            if (!file_.clock.empty() && file_.clock.back().delta == run.delta &&
                uint64_t{file_.clock.back().count} + run.count <= UINT32_MAX)
                file_.clock.back().count += run.count;
            else
                file_.clock.push_back(run);
        }
        return true;
    }

    // Returns false so that a caller can set the reason and leave in one statement.
    static bool fail(const std::string& what, std::string& why) {
        why = what;
        return false;
    }

    // The callers have stored the value by now, so a repeated line has already overwritten the
    // first one; the failure then ends the parse.
    static bool done(bool& seen, std::string& why) {
        if (seen) return fail("a header line is given twice", why);
        seen = true;
        return true;
    }

    // Both are references: the names and the file must outlive the Parser.
    const std::vector<std::string>& dataNames_;
    ReplayFile& file_;
    bool haveProgram_ = false, haveSeed_ = false, haveDay_ = false, haveContinue_ = false;
    bool ended_ = false;
    // The poll of the last input or month read. Starting at 0, it lets the first input come at
    // poll 0.
    uint64_t lastPoll_ = 0;
    uint64_t readings_ = 0;
};

}  // namespace

// One to 64 characters with no space or slash, so a name is a single word of its line and holds no
// path separator. The first may not be a dot, which rules out "." and "..".
bool plainMarkName(const std::string& name) {
    if (name.empty() || name.size() > 64 || name[0] == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char ch) {
        return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
               ch == '-' || ch == '_' || ch == '.';
    });
}

// Walks the lines through the sections in order: magic, header, the "input" line, input up to
// "end", then the sum, which format 1 does not have. The first bad line stops it with its number
// in `error`, and `file` then holds what was read so far.
bool parseReplay(const std::string& text, const std::vector<std::string>& dataNames, ReplayFile& file,
                 std::string& error) {
    file = ReplayFile{};
    Parser parser(dataNames, file);
    enum class Section { magic, header, input, sum, after } part = Section::magic;
    size_t lineNumber = 0;
    size_t at = 0;
    uint32_t crc = 0;
    auto failAt = [&](const std::string& why) {
        error = "line " + std::to_string(lineNumber) + ": " + why;
        return false;
    };
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // A last line without a newline still counts; `at` then passes the end and the loop stops.
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + at, end - at);
        at = end + 1;
        ++lineNumber;
        // Done before the sum is taken, so a file whose line ends became CRLF still matches.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (part == Section::magic) {
            if (line == replayMagicFormat1)
                file.format = 1;
            else if (line != replayMagic)
                return failAt("not a replay of this game (no SIRVETU-REPLAY 2)");
            part = Section::header;
        } else if (line.find('\0') != std::string_view::npos) {
            return failAt("a NUL byte");
        } else {
            const std::vector<std::string_view> w = words(line);
            if (part == Section::after && !w.empty()) return failAt("lines after the end");
            std::string why;
            if (part == Section::sum && !w.empty()) {
                uint32_t sum = 0;
                // "edited" in place of the checksum accepts the lines without comparing them.
                if (w.size() != 2 || w[0] != "sum" || (w[1] != "edited" && !hexNumber(w[1], sum)))
                    return failAt("expected sum CRC after the end");
                if (w[1] != "edited" && sum != crc)
                    return failAt("the recording is damaged: its sum is " + std::string(w[1]) +
                                  ", its lines give " + hex64(crc).substr(8));
                part = Section::after;
                // Skips the update at the foot of the loop: the sum covers the lines before it,
                // the magic line and blank ones included, but not itself.
                continue;
            }
            if (part == Section::header && w.size() == 1 && w[0] == "input") {
                if (!parser.headerComplete(why)) return failAt(why);
                part = Section::input;
            } else if (part == Section::header && !w.empty()) {
                if (!parser.header(w, why)) return failAt(why);
            } else if (part == Section::input && !w.empty()) {
                if (!parser.input(w, why)) return failAt(why);
                if (parser.ended()) part = file.format == 1 ? Section::after : Section::sum;
            }
        }
        // Each line is summed with one plain newline, whatever ended it in the file. sealReplay()
        // must sum in just the same way.
        crc = crc32(reinterpret_cast<const uint8_t*>(line.data()), line.size(), crc);
        crc = crc32(reinterpret_cast<const uint8_t*>("\n"), 1, crc);
    }
    // Only an empty text gets here, since any first line either moves to the header or fails. No
    // line was counted, so the number is set by hand.
    if (part == Section::magic) {
        lineNumber = 1;
        return failAt("empty file");
    }
    if (part == Section::sum) return failAt("the recording stops short (no sum line)");
    if (part != Section::after) return failAt("the replay stops short (no end line)");
    return true;
}

// `previous` is the result of the call before, or 0 to start. The first XOR undoes that call's
// last one, so summing in pieces gives the same as summing all at once.
uint32_t crc32(const uint8_t* bytes, size_t size, uint32_t previous) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            // Works from the low bit up. For i = 128 seven shifts bring c to 1, and the eighth
            // step makes it 0xEDB88320.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = previous ^ 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

uint64_t fnv1a64(const std::string& text) {
    uint64_t hash = 14695981039346656037ULL;
    for (const char c : text) {
        // The cast keeps a byte above 127 from being sign-extended, which would flip the upper
        // bits of the hash where char is signed.
        hash ^= static_cast<uint8_t>(c);
        hash *= 1099511628211ULL;
    }
    return hash;
}

// Always sixteen lower-case digits, filled from the right: 255 gives 00000000000000ff. hexNumber()
// reads this form back into a uint64_t.
std::string hex64(uint64_t value) {
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4) out[static_cast<size_t>(i)] = "0123456789abcdef"[value & 15];
    return out;
}

std::string base64(const std::vector<uint8_t>& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        const uint32_t group = uint32_t{bytes[i]} << 16 | (left > 1 ? uint32_t{bytes[i + 1]} << 8 : 0) |
                               (left > 2 ? uint32_t{bytes[i + 2]} : 0);
        // With `left` bytes to go, left + 1 digits carry data and the rest are pads: the single
        // byte 0x41 gives "QQ==". Three or more left fill all four.
        for (size_t k = 0; k < 4; ++k) out += k <= left ? base64Digits[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

// Replaces the sum line of a replay, or adds the first one, so that parseReplay() accepts the
// text's present lines as undamaged.
std::string sealReplay(const std::string& text) {
    std::string body = text;
    // Cuts from the last line that starts with "sum ", along with whatever follows it; the + 1
    // keeps the newline before it.
    const size_t sum = body.rfind("\nsum ");
    if (sum != std::string::npos) body.resize(sum + 1);
    // Every line now ends in a newline, so the find in the loop below always succeeds.
    if (!body.empty() && body.back() != '\n') body += '\n';
    uint32_t crc = 0;
    size_t at = 0;
    while (at < body.size()) {
        size_t end = body.find('\n', at);
        std::string_view line(body.data() + at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        crc = crc32(reinterpret_cast<const uint8_t*>(line.data()), line.size(), crc);
        crc = crc32(reinterpret_cast<const uint8_t*>("\n"), 1, crc);
        at = end + 1;
    }
    // The checksum fills only the low half of the sixteen digits; dropping the first eight leaves
    // the length that hexNumber() wants for a uint32_t.
    return body + "sum " + hex64(crc).substr(8) + "\n";
}
