// SPDX-License-Identifier: GPL-3.0-or-later
// Recording a session through the real program and replaying it: the same
// campaign, the same picture, and every replay that does not fit refused.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "program/run_program.h"
#include "support/harness.h"

namespace fs = std::filesystem;

namespace {

const std::string scripts = std::string(SIRVETU_SOURCE_DIR) + "/tests/e2e/scripts/";

struct ReplayRun {
    int code;
    std::string errors;
};

ReplayRun run(std::vector<std::string> args) {
    args.insert(args.begin(), "sirvetu");
    ::testing::internal::CaptureStderr();
    const int code = runProgram(args);
    return {code, ::testing::internal::GetCapturedStderr()};
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A folder with an empty save folder and a shots folder in it.
std::string runDir(const std::string& name) {
    std::string dir = scratchDir(name);
    fs::create_directories(dir + "/save");
    fs::create_directories(dir + "/shots");
    return dir;
}

std::vector<std::string> headless(const std::string& dir) {
    return {"--headless", "--data", SIRVETU_DATA_DIR, "--save-dir", dir + "/save", "--shots", dir + "/shots"};
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The first year's script, with the state and the picture at its end.
std::string firstYearScript(const std::string& dir) {
    std::string path = dir + "/first_year.txt";
    writeText(path, readTextFile(scripts + "first_year.txt") + "state end.json\nshot end.png\n");
    return path;
}

// Records the first year headless once for the tests that need a replay.
const std::string& firstYearReplay() {
    static const std::string path = [] {
        const std::string dir = runDir("first-year-recorded");
        const ReplayRun recorded =
            run(headless(dir) + std::vector<std::string>{"--script", firstYearScript(dir), "--seed", "1205",
                                                         "--record", dir + "/year.rpl"});
        EXPECT_EQ(recorded.code, 0) << recorded.errors;
        return dir + "/year.rpl";
    }();
    return path;
}

TEST(Replay, ARecordedYearEndsInTheSameCampaignAndPicture) {
    const std::string plain = runDir("year-plain");
    ASSERT_EQ(
        run(headless(plain) + std::vector<std::string>{"--script", firstYearScript(plain), "--seed", "1205"})
            .code,
        0);
    const std::string& recording = firstYearReplay();
    const std::string recorded = fs::path(recording).parent_path().string() + "/shots/";

    const std::string dir = runDir("year-replayed");
    const ReplayRun replayed = run(headless(dir) + std::vector<std::string>{"--replay", recording});
    ASSERT_EQ(replayed.code, 0) << replayed.errors;
    const std::string end = readTextFile(recorded + "end.json");
    EXPECT_EQ(jsonNumber(end, "year"), 1206);
    EXPECT_EQ(jsonNumber(end, "month"), 1);
    // Recording changes nothing in the run it records.
    EXPECT_EQ(end, readTextFile(plain + "/shots/end.json"));
    EXPECT_EQ(readTextFile(dir + "/shots/final.json"), end);
    const std::string picture = readTextFile(recorded + "end.png");
    ASSERT_FALSE(picture.empty());
    EXPECT_TRUE(readTextFile(dir + "/shots/final.png") == picture) << "the last screens differ";
}

TEST(Replay, AMarkAddedByHandShowsTheStateOfItsPoll) {
    // The mark goes on the poll of the first key of February: the state the
    // script dumped as January ended.
    std::istringstream in(readTextFile(firstYearReplay()));
    std::string text, line;
    int inputs = -1;
    bool marked = false;
    while (std::getline(in, line)) {
        text += line + "\n";
        if (line == "input") inputs = 0;
        if (inputs < 0 || marked || line.empty() || !std::isdigit(static_cast<unsigned char>(line[0])))
            continue;
        // The mouse at poll 0, then 266 keys of January.
        if (++inputs == 268) {
            text += line.substr(0, line.find(' ')) + " mark february\n";
            marked = true;
        }
    }
    ASSERT_TRUE(marked);
    const std::string dir = runDir("year-marked");
    writeText(dir + "/marked.rpl", text);
    const ReplayRun replayed = run(headless(dir) + std::vector<std::string>{"--replay", dir + "/marked.rpl"});
    ASSERT_EQ(replayed.code, 0) << replayed.errors;
    const std::string recorded = fs::path(firstYearReplay()).parent_path().string() + "/shots/";
    EXPECT_EQ(readTextFile(dir + "/shots/february.json"), readTextFile(recorded + "jan.json"));
    EXPECT_TRUE(fs::exists(dir + "/shots/february.png"));
}

TEST(Replay, TheConvertedScriptPlaysTheSameYear) {
    const std::string dir = runDir("year-converted");
    const ReplayRun converted =
        run(headless(dir) +
            std::vector<std::string>{"--replay", firstYearReplay(), "--script-out", dir + "/year.txt"});
    ASSERT_EQ(converted.code, 0) << converted.errors;
    const std::string script = readTextFile(dir + "/year.txt");
    EXPECT_NE(script.find("key Right\n"), std::string::npos);
    EXPECT_NE(script.find("state final.json\n"), std::string::npos);

    const std::string again = runDir("year-from-script");
    const ReplayRun played =
        run(headless(again) + std::vector<std::string>{"--script", dir + "/year.txt", "--seed", "1205"});
    ASSERT_EQ(played.code, 0) << played.errors;
    const std::string recorded = fs::path(firstYearReplay()).parent_path().string() + "/shots/";
    EXPECT_EQ(readTextFile(again + "/shots/final.json"), readTextFile(recorded + "end.json"));
}

// The autosave of March 1208, where the Order's first attack, on Ugandi,
// ends the month in a field battle.
std::string march1208Autosave() {
    static const std::string path = [] {
        const std::string dir = runDir("to-march-1208");
        const ReplayRun played =
            run(headless(dir) +
                std::vector<std::string>{"--script", scripts + "to_march_1208.txt", "--seed", "1208"});
        EXPECT_EQ(played.code, 0) << played.errors;
        return dir + "/save/autosave.vrk";
    }();
    return path;
}

TEST(Replay, AFieldBattleSteeredByThePlayerFallsTheSame) {
    const std::string dir = runDir("battle-recorded");
    fs::copy_file(march1208Autosave(), dir + "/save/autosave.vrk");
    // Pass, the announcement, then the battle: advance, give ground, a click
    // on "Rünnak", and the left button held on "Taganemine".
    writeText(dir + "/battle.txt",
              "key Space\nwait 1000\nkey Space\nwait 1000\nkey Down 4\nkey Enter\nwait 3000\n"
              "key Down\nwait 2000\nkey Up\nwait 1500\nclick 270 275\nwait 2500\nkey Down\nwait 4000\n"
              "press left\nmove 270 255\nwait 600\nrelease left\nwait 30000\nstate end.json\nshot end.png\n");
    const ReplayRun recorded =
        run(headless(dir) + std::vector<std::string>{"--continue", "--script", dir + "/battle.txt",
                                                     "--record", dir + "/battle.rpl"});
    ASSERT_EQ(recorded.code, 0) << recorded.errors;
    const std::string end = readTextFile(dir + "/shots/end.json");
    EXPECT_EQ(jsonNumber(end, "month"), 4);
    EXPECT_LT(jsonNumber(end, "orderSoldiers"), 148);  // the Order lost men in the battle

    const std::string again = runDir("battle-replayed");
    fs::copy_file(march1208Autosave(), again + "/save/autosave.vrk");
    const ReplayRun replayed =
        run(headless(again) + std::vector<std::string>{"--replay", dir + "/battle.rpl"});
    ASSERT_EQ(replayed.code, 0) << replayed.errors;
    EXPECT_EQ(readTextFile(again + "/shots/final.json"), end);
    EXPECT_TRUE(readTextFile(again + "/shots/final.png") == readTextFile(dir + "/shots/end.png"));

    // The clock decided the battle: without its readings the replay cannot go on.
    std::string text = readTextFile(dir + "/battle.rpl");
    const size_t last = text.rfind("\nc ");
    ASSERT_NE(last, std::string::npos);
    text.erase(last + 1, text.find('\n', last + 1) - last);
    writeText(again + "/short.rpl", text);
    fs::copy_file(march1208Autosave(), again + "/save/autosave.vrk", fs::copy_options::overwrite_existing);
    fs::remove(again + "/save/SEISUD.VRK");
    const ReplayRun cut = run(headless(again) + std::vector<std::string>{"--replay", again + "/short.rpl"});
    EXPECT_EQ(cut.code, 2);
    EXPECT_NE(cut.errors.find("reads the clock more often"), std::string::npos) << cut.errors;
}

// Recorded on the SDL build under Xvfb by tests/sdl/sdl_test.sh's `record`
// case (its KEEP_DIR gives the files anew): March 1208 to March 1209 from
// an autosave, with the Order's field battle for Ugandi steered by keys, a
// click and a held button, marked during the battle and at the end. The
// replay needs no display.
TEST(Replay, ASessionRecordedInTheWindowReplaysHeadless) {
    const std::string replays = std::string(SIRVETU_SOURCE_DIR) + "/tests/e2e/replays/march_1208.";
    const std::string dir = runDir("sdl-recording");
    fs::copy_file(replays + "autosave.vrk", dir + "/save/autosave.vrk");
    const ReplayRun replayed = run(headless(dir) + std::vector<std::string>{"--replay", replays + "rpl"});
    ASSERT_EQ(replayed.code, 0) << replayed.errors;
    for (const char* file : {"mark-1.json", "mark-1.hash", "final.json", "final.hash"})
        EXPECT_EQ(readTextFile(dir + "/shots/" + file), readTextFile(replays + file)) << file;
    const std::string battle = readTextFile(dir + "/shots/mark-1.json");
    EXPECT_EQ(jsonNumber(battle, "battleResult"), 2);  // marked while the battle ran
    EXPECT_EQ(jsonNumber(readTextFile(dir + "/shots/final.json"), "year"), 1209);
}

// --- replays that do not fit ---------------------------------------------

struct Mismatch {
    const char* what;
    // Changes the recording's text, or the folders of the replay.
    std::function<void(std::string& text, const std::string& dir, std::vector<std::string>& args)> change;
    const char* message;
};

void PrintTo(const Mismatch& m, std::ostream* os) {
    *os << m.what;
}

class ReplayMismatch : public ::testing::TestWithParam<Mismatch> {};

TEST_P(ReplayMismatch, IsNamedAndEndsWithTwo) {
    const std::string dir = runDir(std::string("mismatch-") + GetParam().what);
    std::string text = readTextFile(firstYearReplay());
    std::vector<std::string> args = headless(dir);
    GetParam().change(text, dir, args);
    writeText(dir + "/changed.rpl", text);
    const ReplayRun replayed = run(args + std::vector<std::string>{"--replay", dir + "/changed.rpl"});
    EXPECT_EQ(replayed.code, 2);
    EXPECT_NE(replayed.errors.find(GetParam().message), std::string::npos) << replayed.errors;
    // Nothing was played: no window, no picture.
    EXPECT_FALSE(fs::exists(dir + "/shots/final.png"));
}

void replaceFirst(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// The data folder copied, with one byte of one file changed.
std::string changedData(const std::string& dir, const std::string& name) {
    std::string data = dir + "/data";
    fs::copy(SIRVETU_DATA_DIR, data);
    std::fstream file(data + "/" + name, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(-1, std::ios::end);
    const char last = static_cast<char>(file.get());
    file.seekp(-1, std::ios::end);
    file.put(static_cast<char>(last ^ 1));
    return data;
}

void setArg(std::vector<std::string>& args, const std::string& option, const std::string& value) {
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == option) args[i + 1] = value;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplayMismatch,
    ::testing::Values(Mismatch{"version",
                               [](std::string& text, const std::string&, std::vector<std::string>&) {
                                   replaceFirst(text, "program sirvetu ", "program sirvetu 0.0.0-");
                               },
                               "recorded by sirvetu 0.0.0-"},
                      Mismatch{"seed",
                               [](std::string&, const std::string&, std::vector<std::string>& args) {
                                   args.insert(args.end(), {"--seed", "1206"});
                               },
                               "--seed 1206 disagrees with the replay's seed 1205"},
                      Mismatch{"data",
                               [](std::string&, const std::string& dir, std::vector<std::string>& args) {
                                   setArg(args, "--data", changedData(dir, "LINNUS.SPR"));
                               },
                               "the data file LINNUS.SPR is not the one"},
                      Mismatch{"checksum",
                               [](std::string& text, const std::string&, std::vector<std::string>&) {
                                   const size_t at = text.find("data GOTH.CHR ") + 14;
                                   text[at] = text[at] == '0' ? '1' : '0';
                               },
                               "the data file GOTH.CHR is not the one"},
                      Mismatch{"saves",
                               [](std::string&, const std::string& dir, std::vector<std::string>&) {
                                   writeText(dir + "/save/SEISUD.VRK", std::string(1188, 'x'));
                               },
                               "the saved games SEISUD.VRK"},
                      Mismatch{"autosave",
                               [](std::string& text, const std::string&, std::vector<std::string>&) {
                                   replaceFirst(text, "continue 0", "continue 1");
                                   replaceFirst(text, "save autosave.vrk none", "save autosave.vrk 12345678");
                               },
                               "the saved games autosave.vrk"},
                      Mismatch{"truncated",
                               [](std::string& text, const std::string&, std::vector<std::string>&) {
                                   text.resize(text.rfind('\n', text.size() / 2) + 1);
                               },
                               "no end line"},
                      Mismatch{"poll going back",
                               [](std::string& text, const std::string&, std::vector<std::string>&) {
                                   const size_t at = text.find('\n', text.find("\n1006 k 32") + 1);
                                   text.insert(at + 1, "1005 k 32\n");
                               },
                               "poll 1005 goes back"},
                      Mismatch{"bad magic",
                               [](std::string& text, const std::string&, std::vector<std::string>&) {
                                   text[0] = 's';
                               },
                               "not a replay"},
                      Mismatch{"a folder",
                               [](std::string&, const std::string& dir, std::vector<std::string>&) {
                                   fs::create_directories(dir + "/changed.rpl");
                               },
                               "is not a file"}),
    [](const ::testing::TestParamInfo<Mismatch>& param) {
        std::string name;
        for (const char* c = param.param.what; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
        return name;
    });

TEST(Replay, EveryCutOfARecordingIsRefusedWithoutACrash) {
    const std::string text = readTextFile(firstYearReplay());
    const std::string dir = runDir("cuts");
    // The header, a cut inside each kind of line, and the last line.
    for (size_t size = 1; size + 1 < text.size(); size += text.size() / 37 + 1) {
        writeText(dir + "/cut.rpl", text.substr(0, size));
        const ReplayRun replayed =
            run(headless(dir) + std::vector<std::string>{"--replay", dir + "/cut.rpl"});
        EXPECT_EQ(replayed.code, 2) << "cut at " << size;
        EXPECT_NE(replayed.errors.find("cut.rpl: line "), std::string::npos) << replayed.errors;
    }
}

TEST(Replay, OptionsThatCannotGoTogetherAreRefused) {
    const std::string dir = runDir("options");
    for (const std::vector<std::string>& args : {
             std::vector<std::string>{"--replay", "a.rpl", "--record", "b.rpl"},
             std::vector<std::string>{"--headless", "--replay", "a.rpl", "--script", "s.txt"},
             std::vector<std::string>{"--headless", "--script-out", "s.txt"},
         }) {
        EXPECT_EQ(run(args).code, 2) << args[0] << " " << args[1];
    }
    const ReplayRun unwritable =
        run(headless(dir) + std::vector<std::string>{"--record", dir + "/no/such/folder.rpl"});
    EXPECT_EQ(unwritable.code, 2);
    EXPECT_NE(unwritable.errors.find("cannot write the recording"), std::string::npos) << unwritable.errors;
}

}  // namespace
