// SPDX-License-Identifier: GPL-3.0-or-later
// The English game played through whole campaigns: the golden replays, the
// player's scripts and a tour of every window, each run in both languages.
// English must change only the texts: the same campaign states, every text
// found in the catalogue, and each fitting the window or band it is drawn in.
// And the golden runs together draw every Estonian text the game can show.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "battles/field_battle.h"
#include "battles/siege.h"
#include "campaign/main_screen.h"
#include "campaign/overview.h"
#include "campaign/state.h"
#include "pc/backend.h"
#include "pc/font.h"
#include "pc/random.h"
#include "po.h"
#include "program/command_line.h"
#include "program/run_program.h"
#include "support/golden_runs.h"
#include "support/harness.h"
#include "ui/draw.h"
#include "ui/pointer.h"
#include "ui/status.h"
#include "ui/testing.h"
#include "ui/translation.h"

namespace fs = std::filesystem;

namespace {

struct Script {
    fs::path path;
    uint32_t seed;
};

// Every script that names its seed in its opening comment: the golden
// replays, the example scripts and the tour of this suite; not one whose data
// folder lacks files, which shows no text.
std::vector<Script> campaignScripts() {
    std::vector<Script> scripts;
    const fs::path root(SIRVETU_SOURCE_DIR);
    for (const fs::path& dir :
         {root / "tests/e2e/golden", root / "tests/e2e/scripts", root / "tests/lang/scripts"}) {
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (entry.path().extension() != ".txt") continue;
            std::smatch seed;
            const std::string text = readTextFile(entry.path());
            if (text.find("\n#! data-without ") != std::string::npos) continue;
            const std::string opening = text.substr(0, 400);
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
    const RunFolders folders = prepareRun(script.path, run.dir);
    run.code = runProgram({"sirvetu", "--headless", "--script", script.path.string(), "--shots", run.dir,
                           "--data", folders.dataDir, "--save-dir", folders.saveDir, "--seed",
                           std::to_string(script.seed), "--lang", language, "--log", run.dir + "/log.txt"});
    run.missing = missingTranslations();
    std::istringstream lines(readTextFile(run.dir + "/log.txt"));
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
        // go on changing beside an open window, and over the buying window,
        // which steps aside while a fortress's county is chosen.
        Span band = bandOutsideWindows(d);
        const bool statusLine = d.x == 45 && d.y == 410 && d.size == 4;
        if (!statusLine && !windows.empty() && windows.back().holds(d.x, d.y))
            band = {windows.back().x1, windows.back().x2};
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

// A text of the catalogue as a pattern of what the game draws: a composed one
// with its places filled, the story one line at a time.
std::vector<std::regex> drawnPatterns(const std::string& utf8) {
    std::string pattern;
    for (const char c : cp437(utf8)) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) pattern += '\\';
        pattern += c;
    }
    pattern = std::regex_replace(pattern, std::regex("%[sd]"), ".+");
    std::vector<std::regex> lines;
    size_t start = 0;
    while (start <= pattern.size()) {
        size_t stop = pattern.find('\n', start);
        if (stop == std::string::npos) stop = pattern.size();
        lines.emplace_back(pattern.substr(start, stop - start));
        start = stop + 1;
    }
    return lines;
}

std::vector<PoEntry> englishEntries() {
    std::vector<PoEntry> entries;
    std::string error;
    EXPECT_TRUE(parsePo(readTextFile(fs::path(SIRVETU_SOURCE_DIR) / "po/en.po"), entries, error)) << error;
    entries.erase(
        std::remove_if(entries.begin(), entries.end(), [](const PoEntry& e) { return e.id.empty(); }),
        entries.end());
    return entries;
}

// What an English run drew that is no English text of the catalogue: every
// text must be one, or a figure, or a date, or a county name the status line
// pads.
std::vector<std::string> untranslated(const Played& run) {
    std::vector<std::regex> known{std::regex("[0-9 %?-]*")};
    for (const PoEntry& entry : englishEntries()) {
        for (const std::regex& line : drawnPatterns(entry.text)) known.push_back(line);
        if (entry.context == "month") known.emplace_back(cp437(entry.text) + " [0-9]+");
    }
    std::vector<std::string> faults;
    for (const std::string& line : run.log) {
        Drawn d{};
        if (!parseDrawn(line, d)) continue;
        const size_t first = d.text.find_first_not_of(' ');
        const std::string text = first == std::string::npos ? "" : d.text.substr(first);
        if (std::none_of(known.begin(), known.end(), [&](const std::regex& r) {
                return std::regex_match(d.text, r) || std::regex_match(text, r);
            }))
            faults.push_back(line);
    }
    return faults;
}

// English typography, and the English that once read badly: a label that
// asks for an owner answered "free", a stray noun, a name split over two
// lines, a person where a county is meant, and a missing disk said of any
// file that cannot be had.
TEST(EnglishCatalogue, ReadsAsEnglish) {
    const std::map<std::string, std::string> formerly = {
        {"     vaba", "     free"},
        {" vallutatud", "  occupied"},
        {"Linnus on", "A fortress"},
        {"Linnust pole", "No fortress"},
        {"Eesti muistne vabadusvõitlus", "The Ancient Freedom Fight"},
        {"Vali maa", "Pick land"},
        {"Sa saad minna ainult naabermaale", "You can go only to a neighbour"},
        {"Vabastada saab naabermaakonda", "Only a neighbour can be freed"},
        {"Sakslastele tuli abiväge", "Help came to the Germans"},
        {"Ketast pole sees !", "No disk in the drive !"},
    };
    const std::vector<PoEntry> entries = englishEntries();
    size_t checked = 0;
    for (const PoEntry& entry : entries) {
        const std::string& text = entry.text;
        for (size_t at = text.find_first_of("!?"); at != std::string::npos;
             at = text.find_first_of("!?", at + 1))
            EXPECT_FALSE(at > 0 && text[at - 1] == ' ') << "a blank before the mark: \"" << text << "\"";
        const auto old = formerly.find(entry.id);
        if (old == formerly.end()) continue;
        ++checked;
        EXPECT_NE(text, old->second) << "\"" << entry.id << "\" reads as it did";
    }
    EXPECT_EQ(checked, formerly.size()) << "a text of the list is no longer in the catalogue";
    const auto story = std::find_if(entries.begin(), entries.end(),
                                    [](const PoEntry& e) { return e.id.rfind("On aasta 1205.", 0) == 0; });
    ASSERT_NE(story, entries.end());
    EXPECT_EQ(story->text.find("-\n"), std::string::npos) << "a word broken over two lines";
}

// The state dumps a run wrote, by name.
std::map<std::string, std::string> states(const Played& run) {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::directory_iterator(run.dir))
        if (entry.path().extension() == ".json")
            found[entry.path().filename().string()] = readTextFile(entry.path());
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
    std::string foreign;
    for (const std::string& line : untranslated(english)) foreign += "\n  " + line;
    EXPECT_TRUE(foreign.empty()) << "drawn, but not an English text of the catalogue:" << foreign;
}

INSTANTIATE_TEST_SUITE_P(Scripts, EnglishCampaign, ::testing::ValuesIn(campaignScripts()),
                         [](const ::testing::TestParamInfo<Script>& param) {
                             std::string name = param.param.path.stem().string();
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

// What no scripted campaign is sure to bring about: the chances of the
// month's end, faults of the saved-game file, refusals that need a campaign
// far along (a liberation needs a county the Order holds), and the ends of a
// siege that its draws decide. Each is shown on
// the status line, where the game shows it.
const char* const chanceMessages[] = {
    "Erakordne viljasaak !",
    "Ikaldus !",
    "Maad on tabanud katk !",
    "Tormi ajal hukkus üks laev !",
    "Fail on vigane !",
    "Salvestamine ei õnnestunud !",
    "Ketast pole sees !",
    "Seis on vigane !",
    "Rohkem linnuseid ei saa ehitada",
    "Sinna ei saa linnust ehitada !",
    "Seal on linnus juba olemas !",
    "See maakond ei kuulu sulle !",
    "Ühte laeva mahub 30 meest !",
    "Malev on laevadel",
    "Lase mehed laevalt maha !",
    "Keset Eestit ei saa röövida !",
    "See maakond kuulub Liivi ordule",
    "See maakond on vaba",
    "Vabastada saab naabermaakonda",
    "Vii malev teise maakonda",
    "See maakond on vallutatud",
    "Tõrv on otsas !",
    "Kivid on otsas !",
    "Sakslased alistusid !",
    "Sakslastele tuli abiväge",
    "Ründajad said otsa !",
    "Kaitsjad said otsa !",
    "Linnus on vallutatud !",
    "Meresõit",
};

// One scene of the English game on the headless backend, with its run log.
class EnglishScene : public ::testing::Test {
protected:
    CampaignState state{};
    std::string dir;

    void begin(const std::string& script) {
        dir = scratchDir("scene");
        PlatformOptions options;
        options.headless = true;
        options.dataDir = SIRVETU_DATA_DIR;
        options.saveDir = dir + "/save";
        options.shotsDir = dir;
        options.script = script;
        options.scriptName = "scene";
        options.logPath = dir + "/log.txt";
        configurePaths(options);
        std::string error;
        ASSERT_TRUE(startPlatform(options, error)) << error;
        seedRandom(1);
        ASSERT_TRUE(initGraph(error)) << error;
        ASSERT_TRUE(useLanguage("en"));
        soundOn = 1;
        mouseReset();
        ASSERT_TRUE(mainScreen(error)) << error;
        newGame(state);
    }

    // Runs `body` until it returns or the script runs out.
    static void act(const std::function<void()>& body) {
        try {
            body();
        } catch (const ProgramExit&) {
        }
    }

    Played end() {
        Played run;
        run.missing = missingTranslations();
        stopPlatform();
        useEstonian();
        run.code = 0;
        std::istringstream lines(readTextFile(dir + "/log.txt"));
        for (std::string line; std::getline(lines, line);) run.log.push_back(line);
        return run;
    }

    // One scene: `body` played with `script` as its input, until it returns or
    // the input runs out.
    void scene(const std::string& script, const std::function<void()>& body, Played& all) {
        begin(script);
        act(body);
        const Played run = end();
        all.missing.insert(all.missing.end(), run.missing.begin(), run.missing.end());
        all.log.insert(all.log.end(), run.log.begin(), run.log.end());
    }

    // The battles, a report on a county the Order holds, and the chance messages.
    Played playScenes() {
        Played all;
        all.code = 0;
        scene(
            "key Down 2\nkey Enter\n",
            [&] {  // Alistumine
                state.battleEstonians = 100;
                state.orderSoldiers = 100;
                fieldBattle(state);
            },
            all);
        scene(
            "click 200 290\n",
            [&] {  // Loobumine
                state.battleEstonians = 100;
                siege(state, 0);
            },
            all);
        scene(
            "click 200 210\nclick 200 230\nclick 200 290\n",
            [&] {  // no towers, no catapults
                state.battleEstonians = 100;
                state.armySiegeTowers = state.armyCatapults = 0;
                siege(state, 0);
            },
            all);
        scene(
            "click 380 260\n",
            [&] {  // Alistumine
                state.battleEstonians = 100;
                siege(state, 1);
            },
            all);
        scene(
            "click 583 200\nkey Enter\nclick 583 220\n",
            [&] {  // Maakond: Sakala
                state.counties[13].owner = ownerOrder;
                state.counties[13].hasFortress = 0;
                overviewMenu(state);
            },
            all);
        scene(
            "",
            [&] {
                for (const char* message : chanceMessages) showMessage(tr(message));
                // The status line names the county under the pointer while one is chosen.
                for (int c = 1; c <= countyCount; ++c) showStatus(trc("county", countyNames[c]));
                // The composed ones with the longest name and count they can take.
                showMessage(fillIn(tr("%s jäi sakslastele"), {trc("county", "Joggentagana")}));
                showMessage(fillIn(tr("Vallutada tahetakse %s"), {trc("county", "Joggentagana")}));
                showMessage(fillIn(tr("Tormi ajal hukkus %d laeva !"), {"65535"}));
                // F12's word, where the status line stands.
                showPictureKept();
            },
            all);
        return all;
    }
};

TEST_F(EnglishScene, BattlesReportsAndChanceMessagesFitTheirPlaces) {
    const Played run = playScenes();
    std::string missing;
    for (const std::string& key : run.missing) missing += "\n  \"" + utf8FromCp437(key) + "\"";
    EXPECT_TRUE(run.missing.empty()) << "not in the catalogue:" << missing;
    std::string faults;
    for (const std::string& fault : misfits(run)) faults += "\n  " + fault;
    EXPECT_TRUE(faults.empty()) << faults;
    std::string foreign;
    for (const std::string& line : untranslated(run)) foreign += "\n  " + line;
    EXPECT_TRUE(foreign.empty()) << "drawn, but not an English text of the catalogue:" << foreign;
}

// Every English text of the catalogue is drawn somewhere by the campaigns or
// the scenes, so each has been seen in its place; a text that neither reaches
// belongs in a campaign script or, failing that, among the chance messages.
TEST_F(EnglishScene, EveryTextOfTheCatalogueIsDrawn) {
    std::set<std::string> drawn;
    auto collect = [&](const Played& run) {
        for (const std::string& line : run.log) {
            Drawn d{};
            if (parseDrawn(line, d)) drawn.insert(d.text);
        }
    };
    for (const Script& script : campaignScripts()) collect(play(script, "en"));
    collect(playScenes());

    std::string undrawn;
    for (const PoEntry& entry : englishEntries()) {
        const std::vector<std::regex> lines = drawnPatterns(entry.text);
        const bool seen = std::all_of(lines.begin(), lines.end(), [&](const std::regex& line) {
            return std::any_of(drawn.begin(), drawn.end(),
                               [&](const std::string& text) { return std::regex_match(text, line); });
        });
        if (!seen) undrawn += "\n  \"" + entry.id + "\" (\"" + entry.text + "\")";
    }
    EXPECT_TRUE(undrawn.empty()) << "never drawn:" << undrawn;
}

// What no golden run can draw, and why.
const std::map<std::string, std::string> unreachable = {
    {"Pilt on salvestatud !",
     "F12's word is drawn over the window's picture alone, never into the game's screen, so no headless "
     "run and no replay holds it (the window's own test sees it)"},
};

// Every text the game can show is drawn by some golden run, so that each has
// been seen where a person checked the campaign; the list above says why the
// others cannot be.
TEST(GoldenRuns, DrawEveryTextTheGameCanShow) {
    std::set<std::string> drawn;
    for (const GoldenRun& run : goldenRuns()) {
        const std::string dir = scratchDir(fs::path(run.file).filename().string());
        const RunFolders folders = prepareRun(planOf(run), dir);
        if (!folders.missingData.empty()) continue;
        std::vector<std::string> args = goldenArguments(run, folders, dir);
        args.insert(args.end(), {"--log", dir + "/log.txt"});
        ASSERT_EQ(runProgram(args), 0) << run.file;
        useEstonian();
        std::istringstream lines(readTextFile(dir + "/log.txt"));
        for (std::string line; std::getline(lines, line);) {
            Drawn d{};
            if (parseDrawn(line, d)) drawn.insert(d.text);
        }
    }
    std::string undrawn;
    std::string reached;
    for (const PoEntry& entry : englishEntries()) {
        const std::vector<std::regex> lines = drawnPatterns(entry.id);
        const bool seen = std::all_of(lines.begin(), lines.end(), [&](const std::regex& line) {
            return std::any_of(drawn.begin(), drawn.end(),
                               [&](const std::string& text) { return std::regex_match(text, line); });
        });
        const bool excused = unreachable.count(entry.id) != 0;
        if (!seen && !excused) undrawn += "\n  \"" + entry.id + "\"";
        if (seen && excused) reached += "\n  \"" + entry.id + "\"";
    }
    EXPECT_TRUE(undrawn.empty()) << "no golden run draws:" << undrawn;
    EXPECT_TRUE(reached.empty()) << "drawn after all, no longer beyond reach:" << reached;
}

}  // namespace
