// SPDX-License-Identifier: GPL-3.0-or-later
// The English game played through whole campaigns: the golden replays, the
// player's scripts and a tour of every window, each run in both languages.
// English must change only the texts: the same campaign states, every text
// found in the catalogue, and each fitting the window or band it is drawn in.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "campaign/startup.h"
#include "platform/font.h"
#include "po.h"
#include "support/harness.h"
#include "ui/translation.h"

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Script {
    fs::path path;
    uint32_t seed;
};

// Every script that names its seed in its opening comment: the golden
// replays, the example scripts and the tour of this suite.
std::vector<Script> campaignScripts() {
    std::vector<Script> scripts;
    const fs::path root(SIRVETU_SOURCE_DIR);
    for (const fs::path& dir :
         {root / "tests/e2e/golden", root / "tests/e2e/scripts", root / "tests/lang/scripts"}) {
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (entry.path().extension() != ".txt") continue;
            std::smatch seed;
            const std::string opening = readFile(entry.path()).substr(0, 400);
            if (std::regex_search(opening, seed, std::regex("seed (\\d+)")))
                scripts.push_back({entry.path(), static_cast<uint32_t>(std::stoul(seed[1]))});
        }
    }
    std::sort(scripts.begin(), scripts.end(),
              [](const Script& a, const Script& b) { return a.path < b.path; });
    return scripts;
}

struct Played {
    int code = -1;
    std::string dir;
    std::vector<std::string> log;
    std::vector<std::string> missing;  // English texts the catalogue lacked
};

Played play(const Script& script, const std::string& language) {
    Played run;
    run.dir = scratchDir(script.path.stem().string() + "-" + language);
    run.code = runProgram({"sirvetu", "--headless", "--script", script.path.string(), "--shots", run.dir,
                           "--data", SIRVETU_DATA_DIR, "--save-dir", run.dir + "/save", "--seed",
                           std::to_string(script.seed), "--lang", language, "--log", run.dir + "/log.txt"});
    run.missing = missingTranslations();
    std::istringstream lines(readFile(run.dir + "/log.txt"));
    for (std::string line; std::getline(lines, line);) run.log.push_back(line);
    useEstonian();
    return run;
}

// The quoted text at the end of a log line, in the game's code page.
std::string loggedText(const std::string& line) {
    const size_t open = line.find('"');
    std::string utf8;
    for (size_t i = open + 1; i + 1 < line.size(); ++i) {
        if (line[i] == '\\' && line[i + 1] == 'x' && i + 3 < line.size()) {
            utf8 += static_cast<char>(std::stoi(line.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else if (line[i] == '\\') {
            utf8 += line[++i];
        } else {
            utf8 += line[i];
        }
    }
    return cp437(utf8);
}

struct Drawn {
    int x, y, colour, size, justify;
    std::string text;  // code page 437
};

bool parseDrawn(const std::string& line, Drawn& drawn) {
    std::istringstream in(line);
    std::string time, kind;
    in >> time >> kind;
    if (kind != "text") return false;
    in >> drawn.x >> drawn.y >> drawn.colour >> drawn.size >> drawn.justify;
    drawn.text = loggedText(line);
    return true;
}

struct Span {
    int left, right;
};

struct Box {
    int x1, y1, x2, y2;
    bool holds(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

Span extent(const Drawn& d) {
    const int width = strokedTextWidth(d.text, d.size);
    const int left = d.justify == 0 ? d.x : d.justify == 1 ? d.x - width / 2 : d.x - width;
    return {left, left + width};
}

// Where a text drawn outside any window may reach: the right-hand panel, the
// status line's black bar, the title's three frames, the intro's page and,
// for the rest, the map.
Span bandOutsideWindows(const Drawn& d) {
    if (d.x >= 530) return {530, 636};
    if (d.x == 45 && d.y == 410 && d.size == 4) return {45, 507};
    if (d.size == 10) return {75, 555};
    if (d.y == 276 && d.size == 4) return {101, 529};
    if (d.y == 365 && d.size == 6) return {110, 520};
    if (d.colour == 6 && d.size == 4 && (d.x == 75 || d.x == 100)) return {75, 590};
    if (d.x == 45 && d.y == 35 && d.size == 4) return {35, 175};  // the frame of "Vali maa"
    return {20, 520};
}

// What an English run drew that does not fit: a text reaching out of its
// window or band, or two texts of one row that run into each other.
std::vector<std::string> misfits(const Played& run) {
    std::vector<std::string> faults;
    std::vector<Box> windows;
    std::map<int, std::vector<std::pair<Drawn, Span>>> rows;  // by y, since the screen last changed
    for (const std::string& line : run.log) {
        std::istringstream in(line);
        std::string time, kind;
        in >> time >> kind;
        if (kind == "window-open") {
            int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            in >> x1 >> y1 >> x2 >> y2;
            windows.push_back({x1, y1, x2, y2});
            rows.clear();
        } else if (kind == "window-close" || kind == "wipe-screen" || kind == "clear-device") {
            if (kind == "window-close" && !windows.empty()) windows.pop_back();
            if (kind != "window-close") windows.clear();
            rows.clear();
        }
        Drawn d{};
        if (!parseDrawn(line, d) || d.text.find_first_not_of(' ') == std::string::npos) continue;
        const Span span = extent(d);
        // A window's text stands inside it; the panel and the status line
        // go on changing beside an open window.
        Span band = bandOutsideWindows(d);
        if (!windows.empty() && windows.back().holds(d.x, d.y)) band = {windows.back().x1, windows.back().x2};
        if (span.left < band.left || span.right > band.right)
            faults.push_back(line + ": spans " + std::to_string(span.left) + ".." +
                             std::to_string(span.right) + ", its place " + std::to_string(band.left) + ".." +
                             std::to_string(band.right));
        for (const auto& [other, otherSpan] : rows[d.y]) {
            const bool samePlace = other.x == d.x && other.justify == d.justify;
            if (!samePlace && span.left < otherSpan.right && otherSpan.left < span.right)
                faults.push_back(line + ": runs into \"" + utf8FromCp437(other.text) + "\"");
        }
        rows[d.y].emplace_back(d, span);
    }
    return faults;
}

// The state dumps a run wrote, by name.
std::map<std::string, std::string> states(const Played& run) {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::directory_iterator(run.dir))
        if (entry.path().extension() == ".json")
            found[entry.path().filename().string()] = readFile(entry.path());
    return found;
}

void PrintTo(const Script& script, std::ostream* os) {
    *os << script.path.filename().string() << " seed " << script.seed;
}

class EnglishCampaign : public ::testing::TestWithParam<Script> {};

TEST_P(EnglishCampaign, PlaysAsTheEstonianWithEveryTextTranslatedAndInItsPlace) {
    const Played estonian = play(GetParam(), "et");
    const Played english = play(GetParam(), "en");
    ASSERT_EQ(estonian.code, 0);
    ASSERT_EQ(english.code, 0);
    EXPECT_FALSE(states(estonian).empty());
    EXPECT_EQ(states(english), states(estonian));
    EXPECT_TRUE(estonian.missing.empty());
    std::string missing;
    for (const std::string& key : english.missing) missing += "\n  \"" + utf8FromCp437(key) + "\"";
    EXPECT_TRUE(english.missing.empty()) << "not in the catalogue:" << missing;
    std::string faults;
    for (const std::string& fault : misfits(english)) faults += "\n  " + fault;
    EXPECT_TRUE(faults.empty()) << faults;
}

INSTANTIATE_TEST_SUITE_P(Scripts, EnglishCampaign, ::testing::ValuesIn(campaignScripts()),
                         [](const ::testing::TestParamInfo<Script>& param) {
                             std::string name = param.param.path.stem().string();
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

}  // namespace
