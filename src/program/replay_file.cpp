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
constexpr uint32_t clockDeltaLimit = 24u * 3600 * 1000;
constexpr uint64_t pollLimit = uint64_t{1} << 50;
constexpr size_t markLimit = 100000;
// A session of a year of play; a window's replay waits no longer.
constexpr uint64_t timeLimit = uint64_t{366} * 24 * 3600 * 1000;

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

bool number(std::string_view word, uint64_t high, uint64_t& value) {
    if (word.empty()) return false;
    const auto [end, failure] = std::from_chars(word.data(), word.data() + word.size(), value);
    return failure == std::errc{} && end == word.data() + word.size() && value <= high;
}

bool hex32(std::string_view word, uint32_t& value) {
    if (word.size() != 8) return false;
    const auto [end, failure] = std::from_chars(word.data(), word.data() + word.size(), value, 16);
    return failure == std::errc{} && end == word.data() + word.size();
}

bool checksum(const std::vector<std::string_view>& w, ReplayChecksum& out) {
    if (w.size() != 3) return false;
    out.name = std::string(w[1]);
    out.present = w[2] != "none";
    return !out.present || hex32(w[2], out.crc);
}

class Parser {
public:
    Parser(const std::vector<std::string>& dataNames, ReplayFile& file)
        : dataNames_(dataNames), file_(file) {}

    bool header(const std::vector<std::string_view>& w, std::string& why) {
        const std::string_view key = w[0];
        uint64_t n = 0;
        if (key == "program" && w.size() >= 2) {
            file_.program = std::string(w[1]);
            for (size_t i = 2; i < w.size(); ++i) file_.program += " " + std::string(w[i]);
            return done(haveProgram_, why);
        }
        if (key == "seed") {
            if (w.size() != 2 || !number(w[1], 4294967295u, n)) return fail("bad seed", why);
            file_.seed = static_cast<uint32_t>(n);
            return done(haveSeed_, why);
        }
        if (key == "day") {
            if (w.size() != 2 || !number(w[1], 24u * 3600 * 100 - 1, n)) return fail("bad day", why);
            file_.dayStart = n;
            return done(haveDay_, why);
        }
        if (key == "continue") {
            if (w.size() != 2 || !number(w[1], 1, n)) return fail("continue must be 0 or 1", why);
            file_.continued = n == 1;
            return done(haveContinue_, why);
        }
        if (key == "data" || key == "save") {
            ReplayChecksum sum;
            if (!checksum(w, sum)) return fail("expected " + std::string(key) + " NAME CRC", why);
            auto& list = key == "data" ? file_.data : file_.saves;
            for (const auto& seen : list)
                if (seen.name == sum.name) return fail(sum.name + " is named twice", why);
            if (key == "data" &&
                std::find(dataNames_.begin(), dataNames_.end(), sum.name) == dataNames_.end())
                return fail(sum.name + " is not one of the data files", why);
            if (key == "data" && !sum.present) return fail("every data file has a checksum", why);
            if (list.size() >= 16) return fail("too many files", why);
            list.push_back(sum);
            return true;
        }
        return fail("unknown header line '" + std::string(key) + "'", why);
    }

    bool headerComplete(std::string& why) const {
        if (!haveProgram_ || !haveSeed_ || !haveDay_ || !haveContinue_)
            return fail("the header lacks program, seed, day or continue", why);
        if (file_.data.size() != dataNames_.size()) return fail("the header lacks data files", why);
        return true;
    }

    bool input(const std::vector<std::string_view>& w, std::string& why) {
        if (w[0] == "c") return clock(w, why);
        if (w[0] == "end") {
            uint64_t poll = 0, length = 0;
            if ((w.size() != 3 && w.size() != 4) || !number(w[1], pollLimit, poll) ||
                (w[2] != "stop" && w[2] != "exit") || (w.size() == 4 && !number(w[3], UINT64_MAX, length)))
                return fail("expected end POLL stop|exit [MS]", why);
            file_.lengthMs = length;
            if (poll < lastPoll_) return fail("the end comes before the last input", why);
            file_.endPoll = poll;
            file_.endedFromOutside = w[2] == "stop";
            ended_ = true;
            return true;
        }
        ReplayEvent e;
        if (!number(w[0], pollLimit, e.poll)) return fail("expected a poll number", why);
        std::vector<std::string_view> words = w;
        if (words.size() > 2 && words.back().size() > 1 && words.back()[0] == '@') {
            if (!number(words.back().substr(1), timeLimit, e.time)) return fail("bad time of input", why);
            words.pop_back();
        }
        return event(words, e, why);
    }

    bool ended() const { return ended_; }

private:
    bool event(const std::vector<std::string_view>& w, ReplayEvent& e, std::string& why) {
        if (e.poll < lastPoll_) return fail("poll " + std::string(w[0]) + " goes back", why);
        if (w.size() < 2) return fail("an input line needs what came", why);
        uint64_t a = 0, b = 0, c = 0;
        const std::string_view what = w[1];
        if (what == "k" || what == "x") {
            if (w.size() != 3 || !number(w[2], 255, a)) return fail("expected a key code 0..255", why);
            e.input = what == "k" ? ReplayInput::key : ReplayInput::extendedKey;
        } else if (what == "m") {
            if (w.size() != 5 || !number(w[2], screenWidth - 1, a) || !number(w[3], screenHeight - 1, b) ||
                !number(w[4], 3, c))
                return fail("expected m X Y BUTTONS on the screen", why);
            e.input = ReplayInput::mouse;
        } else if (what == "mark") {
            if (w.size() != 3 || !plainMarkName(std::string(w[2]))) return fail("expected mark NAME", why);
            if (file_.marks.size() >= markLimit) return fail("too many marks", why);
            a = file_.marks.size();
            file_.marks.emplace_back(w[2]);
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

    bool clock(const std::vector<std::string_view>& w, std::string& why) {
        for (size_t i = 1; i < w.size(); ++i) {
            const std::string_view item = w[i];
            const size_t star = item.find('*');
            uint64_t delta = 0, count = 1;
            if (!number(item.substr(0, star), clockDeltaLimit, delta) ||
                (star != std::string_view::npos &&
                 (!number(item.substr(star + 1), UINT32_MAX, count) || count == 0)))
                return fail("bad clock reading '" + std::string(item) + "'", why);
            readings_ += count;
            if (readings_ > clockReadingLimit) return fail("more clock readings than a session makes", why);
            ClockRun run{static_cast<uint32_t>(delta), static_cast<uint32_t>(count)};
            if (!file_.clock.empty() && file_.clock.back().delta == run.delta &&
                uint64_t{file_.clock.back().count} + run.count <= UINT32_MAX)
                file_.clock.back().count += run.count;
            else
                file_.clock.push_back(run);
        }
        return true;
    }

    static bool fail(const std::string& what, std::string& why) {
        why = what;
        return false;
    }

    static bool done(bool& seen, std::string& why) {
        if (seen) return fail("a header line is given twice", why);
        seen = true;
        return true;
    }

    const std::vector<std::string>& dataNames_;
    ReplayFile& file_;
    bool haveProgram_ = false, haveSeed_ = false, haveDay_ = false, haveContinue_ = false;
    bool ended_ = false;
    uint64_t lastPoll_ = 0;
    uint64_t readings_ = 0;
};

}  // namespace

bool plainMarkName(const std::string& name) {
    if (name.empty() || name.size() > 64 || name[0] == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char ch) {
        return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
               ch == '-' || ch == '_' || ch == '.';
    });
}

bool parseReplay(const std::string& text, const std::vector<std::string>& dataNames, ReplayFile& file,
                 std::string& error) {
    file = ReplayFile{};
    Parser parser(dataNames, file);
    enum class Section { magic, header, input, after } part = Section::magic;
    size_t lineNumber = 0;
    size_t at = 0;
    auto failAt = [&](const std::string& why) {
        error = "line " + std::to_string(lineNumber) + ": " + why;
        return false;
    };
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + at, end - at);
        at = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (part == Section::magic) {
            if (line != replayMagic) return failAt("not a replay of this game (no SIRVETU-REPLAY 1)");
            part = Section::header;
            continue;
        }
        if (line.find('\0') != std::string_view::npos) return failAt("a NUL byte");
        const std::vector<std::string_view> w = words(line);
        if (w.empty()) continue;
        if (part == Section::after) return failAt("lines after the end");
        std::string why;
        if (part == Section::header) {
            if (w.size() == 1 && w[0] == "input") {
                if (!parser.headerComplete(why)) return failAt(why);
                part = Section::input;
                continue;
            }
            if (!parser.header(w, why)) return failAt(why);
            continue;
        }
        if (!parser.input(w, why)) return failAt(why);
        if (parser.ended()) part = Section::after;
    }
    if (part == Section::magic) {
        lineNumber = 1;
        return failAt("empty file");
    }
    if (part != Section::after) return failAt("the replay stops short (no end line)");
    return true;
}

uint32_t crc32(const uint8_t* bytes, size_t size) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}
