// SPDX-License-Identifier: GPL-3.0-or-later
// Recording a session through the real program and replaying it: the same
// campaign, the same picture, and every replay that does not fit refused.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "program/replay_file.h"
#include "program/run_program.h"
#include "support/harness.h"

namespace fs = std::filesystem;

namespace {

// The trailing slash lets callers append a bare file name. The path points into the source tree,
// so the scripts are read in place, and tests that need a changed one write their own copy in a
// run folder.
const std::string scripts = std::string(SIRVETU_SOURCE_DIR) + "/tests/e2e/scripts/";

// What one run of the program left behind. The tests below read the code as 0 for played to the
// end, 2 for refused before playing and 3 for a replay that went another way; the errors tell
// refusals with the same code apart.
struct ReplayRun {
    int code;
    std::string errors;
};

// Runs the program inside the test process and catches what it writes to stderr. GoogleTest allows
// one stderr capture at a time, so runs must not nest. A call such as firstYearReplay() among the
// arguments is fine, because arguments are evaluated, and their own run is over, before this body
// starts capturing.
ReplayRun run(std::vector<std::string> args) {
    // The options start at index 1, as in a real argv. The vector came by value, so the caller's
    // list does not get the program name.
    args.insert(args.begin(), "sirvetu");
    ::testing::internal::CaptureStderr();
    const int code = runProgram(args);
    return {code, ::testing::internal::GetCapturedStderr()};
}

void writeText(const std::string& path, const std::string& text) {
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete when the next run opens it. Binary mode keeps each "\n" one byte, which matters for
    // texts that carry a checksum. The folder must exist already.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A folder with an empty save folder and a shots folder in it.
std::string runDir(const std::string& name) {
    std::string dir = scratchDir(name);
    fs::create_directories(dir + "/save");
    fs::create_directories(dir + "/shots");
    return dir;
}

// Options every ordinary run here starts with, tied to the folders runDir() made. Each option is
// followed directly by its value, which setArg() relies on when it swaps the data folder.
std::vector<std::string> headless(const std::string& dir) {
    return {"--headless", "--data", SIRVETU_DATA_DIR, "--save-dir", dir + "/save", "--shots", dir + "/shots"};
}

// Lets a test write its own options after the common ones. The left side is a copy that grows and
// is returned, so neither operand changes.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The first year's script, with the state and the picture at its end.
std::string firstYearScript(const std::string& dir) {
    std::string path = dir + "/first_year.txt";
    // The two added lines write end.json and end.png into the run's shots folder. They are the
    // reference that a replay's final.json and final.png are compared with.
    writeText(path, readTextFile(scripts + "first_year.txt") + "state end.json\nshot end.png\n");
    return path;
}

// Records the first year headless once for the tests that need a replay.
const std::string& firstYearReplay() {
    // The lambda runs on the first call and later calls get the same path, so every caller in the
    // process shares one recording and the shots folder beside it. Treat both as read-only; tests
    // that change the recording work on a copy of its text. EXPECT is used because ASSERT returns
    // without a value, which a lambda returning a string cannot do.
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
    // The control run: same script and seed as firstYearReplay(), but without --record. The seed
    // has to match, or the end states compared below would belong to two different campaigns.
    ASSERT_EQ(
        run(headless(plain) + std::vector<std::string>{"--script", firstYearScript(plain), "--seed", "1205"})
            .code,
        0);
    const std::string& recording = firstYearReplay();
    // The shots of the recorded run lie next to the recording, so its folder is taken from the
    // path: "x/year.rpl" gives "x/shots/".
    const std::string recorded = fs::path(recording).parent_path().string() + "/shots/";

    const std::string dir = runDir("year-replayed");
    const ReplayRun replayed = run(headless(dir) + std::vector<std::string>{"--replay", recording});
    ASSERT_EQ(replayed.code, 0) << replayed.errors;
    const std::string end = readTextFile(recorded + "end.json");
    // The campaign starts in January 1205, so twelve months on is January 1206. The check shows
    // that the script really played the year, since two runs that stopped early could also agree
    // with each other.
    EXPECT_EQ(jsonNumber(end, "year"), 1206);
    EXPECT_EQ(jsonNumber(end, "month"), 1);
    // Recording changes nothing in the run it records.
    EXPECT_EQ(end, readTextFile(plain + "/shots/end.json"));
    // A replay writes final.json and final.png by itself when it ends; no script asks for them.
    EXPECT_EQ(readTextFile(dir + "/shots/final.json"), end);
    const std::string picture = readTextFile(recorded + "end.png");
    // Two empty strings would compare equal below, so an empty picture has to fail here. The
    // comparison itself is a bool, which keeps raw PNG bytes out of the failure message.
    ASSERT_FALSE(picture.empty());
    EXPECT_TRUE(readTextFile(dir + "/shots/final.png") == picture) << "the last screens differ";
}

TEST(Replay, AMarkAddedByHandShowsTheStateOfItsPoll) {
    // The mark goes on the poll of the first key of February: the state the
    // script dumped as January ended.
    std::istringstream in(readTextFile(firstYearReplay()));
    std::string text, line;
    // Stays at -1 through the header, becomes 0 at the "input" line and then counts input lines.
    // Lines that do not start with a digit, such as the clock readings "c ...", and the month
    // lines are not counted.
    int inputs = -1;
    bool marked = false;
    while (std::getline(in, line)) {
        text += line + "\n";
        if (line == "input") inputs = 0;
        if (inputs < 0 || marked || line.empty() || !std::isdigit(static_cast<unsigned char>(line[0])) ||
            line.find(" month ") != std::string::npos)
            continue;
        // The mouse at poll 0, then 266 keys of January.
        if (++inputs == 268) {
            text += line.substr(0, line.find(' ')) + " mark february\n";
            marked = true;
        }
    }
    ASSERT_TRUE(marked);
    // Changed by hand, and said so.
    text.replace(text.rfind("sum "), std::string::npos, "sum edited\n");
    const std::string dir = runDir("year-marked");
    writeText(dir + "/marked.rpl", text);
    const ReplayRun replayed = run(headless(dir) + std::vector<std::string>{"--replay", dir + "/marked.rpl"});
    ASSERT_EQ(replayed.code, 0) << replayed.errors;
    const std::string recorded = fs::path(firstYearReplay()).parent_path().string() + "/shots/";
    EXPECT_EQ(readTextFile(dir + "/shots/february.json"), readTextFile(recorded + "jan.json"));
    EXPECT_TRUE(fs::exists(dir + "/shots/february.png"));
}

// A replay can be turned into a script with --script-out. The test plays that script as an
// ordinary run and expects the state in which the recorded year ended. The seed is passed again on
// the command line for that run.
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
    // Made once per process, like firstYearReplay(). The result is the autosave that the scripted
    // run left in its save folder, so callers copy it into a folder of their own and do not play
    // on it directly.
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
    // --continue takes up the autosave in the save folder, so the copy must be there before the
    // run starts. The replay further down gets an empty save folder instead and has to find the
    // autosave in the recording.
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
    // The autosave is from March, so month 4 shows that the script got through the battle and out
    // of the month, not just into it.
    EXPECT_EQ(jsonNumber(end, "month"), 4);
    EXPECT_LT(jsonNumber(end, "orderSoldiers"), 148);  // the Order lost men in the battle

    const std::string again = runDir("battle-replayed");
    const ReplayRun replayed =
        run(headless(again) + std::vector<std::string>{"--replay", dir + "/battle.rpl"});
    ASSERT_EQ(replayed.code, 0) << replayed.errors;
    EXPECT_EQ(readTextFile(again + "/shots/final.json"), end);
    EXPECT_TRUE(readTextFile(again + "/shots/final.png") == readTextFile(dir + "/shots/end.png"));

    // The clock decided the battle: without its readings the replay cannot go on.
    std::string text = readTextFile(dir + "/battle.rpl");
    // Finds the last line of clock readings. Searching with the newline in front matches "c " only
    // at the start of a line, and "last" is then the position of that newline.
    const size_t last = text.rfind("\nc ");
    ASSERT_NE(last, std::string::npos);
    // Removes the whole line with its own newline. With "last" at 100 and the line "c 7" at 101 to
    // 103, its newline is at 104, so 104 - 100 = 4 characters go, starting at 101.
    text.erase(last + 1, text.find('\n', last + 1) - last);
    // The new seal is what lets the shortened recording be played at all. With the old sum it
    // would be refused as damaged with code 2, and the missing readings would never be reached.
    writeText(again + "/short.rpl", sealReplay(text));
    const ReplayRun cut = run(headless(again) + std::vector<std::string>{"--replay", again + "/short.rpl"});
    EXPECT_EQ(cut.code, 3);
    EXPECT_NE(cut.errors.find("reads the clock more often"), std::string::npos) << cut.errors;
}

// Recorded on the SDL build under Xvfb by tests/sdl/sdl_test.sh's `record`
// case (its KEEP_DIR gives the files anew): March 1208 to March 1209 from
// an autosave, with the Order's field battle for Ugandi steered by keys, a
// click and a held button, marked during the battle and at the end. The
// replay needs no display, and the autosave it began on is inside it.
TEST(Replay, ASessionRecordedInTheWindowReplaysHeadless) {
    // A path prefix that ends in a dot: "rpl" completes it to the recording, and "mark-1.json" or
    // "final.hash" to the stored results it is checked against.
    const std::string replays = std::string(SIRVETU_SOURCE_DIR) + "/tests/e2e/replays/march_1208.";
    const std::string dir = runDir("sdl-recording");
    const ReplayRun replayed = run(headless(dir) + std::vector<std::string>{"--replay", replays + "rpl"});
    ASSERT_EQ(replayed.code, 0) << replayed.errors;
    // The replay plays from the autosave carried in the recording and must not leave any save of
    // its own in the folder.
    EXPECT_TRUE(fs::is_empty(dir + "/save"));
    for (const char* file : {"mark-1.json", "mark-1.hash", "final.json", "final.hash"})
        EXPECT_EQ(readTextFile(dir + "/shots/" + file), readTextFile(replays + file)) << file;
    const std::string battle = readTextFile(dir + "/shots/mark-1.json");
    EXPECT_EQ(jsonNumber(battle, "battleResult"), 2);  // marked while the battle ran
    EXPECT_EQ(jsonNumber(readTextFile(dir + "/shots/final.json"), "year"), 1209);
}

// --- replays that do not fit ---------------------------------------------

// The year's recording as the first format had it: checksums of the saved
// games it began with, no hashes, no months, no sum.
std::string format1(const std::string& text) {
    // The checksum is taken from the file in the data folder. The first format names saved games
    // only by checksum, so whoever replays the result must have matching ones;
    // AFirstFormatRecordingIsReadAndMadeAnew does so with an empty save folder.
    const std::string initial = readTextFile(SIRVETU_DATA_DIR "/SEISUD.VRK");
    // Eight hex digits and the closing null. "%08x" pads with zeros, so the checksum text has the
    // same width for small values too.
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x",
                  crc32(reinterpret_cast<const uint8_t*>(initial.data()), initial.size()));
    std::istringstream in(text);
    std::string out, line;
    while (std::getline(in, line)) {
        // The words are split from the line as it was read. The tests below look at these words,
        // so a line rewritten by one of them is not taken apart again.
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (line == replayMagic) line = replayMagicFormat1;
        if (w.size() == 4 && w[0] == "save" && w[1] == "SEISUD.VRK")
            line = "save SEISUD.VRK " + std::string(crc);
        // Lines such as "1006 month ..." and the sum are left out altogether. This comes before
        // the two rewrites below, which shorten lines that stay.
        if (w.size() > 1 && (w[1] == "month" || w[0] == "sum")) continue;
        // Marks and the end line lose what the second format appended to them: a mark keeps its
        // poll and name, and the end line keeps its first four words.
        if (w.size() > 3 && w[1] == "mark") line = w[0] + " mark " + w[2];
        if (w.size() > 1 && w[0] == "end") line = w[0] + " " + w[1] + " " + w[2] + " " + w[3];
        out += line + "\n";
    }
    return out;
}

// One way a replay can fail to fit. The change may edit the text, put files into the run folder or
// alter the arguments; the run must then end with code 2 and print the message somewhere in its
// errors.
struct Mismatch {
    const char* what;
    // Changes the recording's text, or the folders of the replay.
    std::function<void(std::string& text, const std::string& dir, std::vector<std::string>& args)> change;
    const char* message;
    bool sealed = true;  // the changed text gets its sum made anew
};

// GoogleTest finds this through the type's namespace and prints the case's name where it would
// otherwise print the bytes of the struct.
void PrintTo(const Mismatch& m, std::ostream* os) {
    *os << m.what;
}

class ReplayMismatch : public ::testing::TestWithParam<Mismatch> {};

// The order is fixed: change, then seal, then write. A case that has already put something at
// changed.rpl, as the folder and the oversized file do, keeps it, and the text is not written over
// it.
TEST_P(ReplayMismatch, IsNamedAndEndsWithTwo) {
    const std::string dir = runDir(std::string("mismatch-") + GetParam().what);
    std::string text = readTextFile(firstYearReplay());
    std::vector<std::string> args = headless(dir);
    GetParam().change(text, dir, args);
    // The new sum makes the run fail for the reason under test and not for a damaged text. Text
    // that no longer begins with replayMagic, such as the first format or the bad magic, is
    // written without one.
    if (GetParam().sealed && text.find(replayMagic) == 0) text = sealReplay(text);
    if (!fs::exists(dir + "/changed.rpl")) writeText(dir + "/changed.rpl", text);
    const ReplayRun replayed = run(args + std::vector<std::string>{"--replay", dir + "/changed.rpl"});
    EXPECT_EQ(replayed.code, 2);
    EXPECT_NE(replayed.errors.find(GetParam().message), std::string::npos) << replayed.errors;
    // Nothing was played: no window, no picture.
    EXPECT_FALSE(fs::exists(dir + "/shots/final.png"));
}

// Changes only the first match. The ASSERT returns from this helper alone, so after a failed
// search the test is marked as failed but the caller carries on with unchanged text.
void replaceFirst(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// The data folder copied, with one byte of one file changed.
std::string changedData(const std::string& dir, const std::string& name) {
    std::string data = dir + "/data";
    // Called with default options, fs::copy takes the files directly in the folder and does not go
    // down into subfolders.
    fs::copy(SIRVETU_DATA_DIR, data);
    std::fstream file(data + "/" + name, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(-1, std::ios::end);
    const char last = static_cast<char>(file.get());
    // Reading moved the position past the end, so the write has to seek back to overwrite the same
    // byte. A file stream also needs a seek between a read and a write.
    file.seekp(-1, std::ios::end);
    // Flipping the lowest bit always gives a different byte, 0x41 becoming 0x40 for instance, and
    // the file keeps its size. Only a check of the contents can notice it.
    file.put(static_cast<char>(last ^ 1));
    return data;
}

void setArg(std::vector<std::string>& args, const std::string& option, const std::string& value) {
    // Stopping one short of the end means an option in last place, with no value after it, is left
    // alone, and an empty list is not read at all. An option that does not occur is not added.
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == option) args[i + 1] = value;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplayMismatch,
    ::testing::Values(Mismatch{"version",
                               [](std::string& text, const std::string&, std::vector<std::string>&) {
                                   // The old version stays behind the inserted part, so the name
                                   // differs from the running program's whatever version that is.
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
                                   // "data GOTH.CHR " is 14 characters long, so this is the first
                                   // digit of the checksum. A '0' becomes '1' and anything else
                                   // becomes '0', which changes it in every case.
                                   const size_t at = text.find("data GOTH.CHR ") + 14;
                                   text[at] = text[at] == '0' ? '1' : '0';
                               },
                               "the data file GOTH.CHR is not the one"},
                      Mismatch{"damaged body",
                               [](std::string& text, const std::string&, std::vector<std::string>&) {
                                   // The text stays well formed, with one key replaced by another.
                                   // Since this case is not sealed again, only the old sum can
                                   // give the change away.
                                   replaceFirst(text, "\n1006 k 32", "\n1006 k 33");
                               },
                               "the recording is damaged", false},
                      Mismatch{"saves of format 1",
                               [](std::string& text, const std::string& dir, std::vector<std::string>&) {
                                   text = format1(text);
                                   // The recording holds the checksum of the file in the data
                                   // folder, while this file in the save folder has other contents
                                   // under the same name.
                                   writeText(dir + "/save/SEISUD.VRK", std::string(1188, 'x'));
                               },
                               "the saved games SEISUD.VRK"},
                      Mismatch{"autosave of format 1",
                               [](std::string& text, const std::string&, std::vector<std::string>&) {
                                   text = format1(text);
                                   // The text must be in the first format before these edits, as
                                   // "save autosave.vrk" then carries a checksum. The replay's
                                   // save folder has no autosave, so the invented checksum has
                                   // nothing to match.
                                   replaceFirst(text, "continue 0", "continue 1");
                                   replaceFirst(text, "save autosave.vrk none", "save autosave.vrk 12345678");
                               },
                               "the saved games autosave.vrk"},
                      Mismatch{"truncated",
                               [](std::string& text, const std::string&, std::vector<std::string>&) {
                                   // Cuts just after the last newline in the first half, so the
                                   // remaining lines are whole and what is missing is the end
                                   // line. A newline at 480 in a text of 1000 bytes leaves 481.
                                   text.resize(text.rfind('\n', text.size() / 2) + 1);
                               },
                               "no end line", false},
                      Mismatch{"poll going back",
                               [](std::string& text, const std::string&, std::vector<std::string>&) {
                                   // The search starts one past the newline that leads the match,
                                   // so it finds the one that closes the line. The inserted 1005
                                   // then follows 1006.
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
                               "is not a file"},
                      // Its size is seen before a byte of it is read.
                      Mismatch{"too long",
                               [](std::string&, const std::string& dir, std::vector<std::string>&) {
                                   writeText(dir + "/changed.rpl", "");
                                   // The file grows to 2^30 + 1 = 1073741825 bytes without the
                                   // test writing them. Where the file system keeps sparse files,
                                   // hardly any disk space is used.
                                   fs::resize_file(dir + "/changed.rpl", (uint64_t{1} << 30) + 1);
                               },
                               "is 1073741825 bytes, more than the 64 MB a recording may have"}),
    [](const ::testing::TestParamInfo<Mismatch>& param) {
        // GoogleTest accepts only letters, digits and underscores in these names, so the rest is
        // dropped: "saves of format 1" becomes "savesofformat1". The shortened names must still
        // differ from each other.
        std::string name;
        for (const char* c = param.param.what; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
        return name;
    });

// --- replays that go another way -----------------------------------------

const std::string orderWar = std::string(SIRVETU_SOURCE_DIR) + "/tests/e2e/golden/order_war.rpl";

// The number at the start of an input line: "1006 k 32" gives 1006, as stoull stops at the space.
// Header lines and clock readings start with a letter and give 0, so they never raise a maximum or
// pass a mark's poll.
uint64_t pollOf(const std::string& line) {
    return std::isdigit(static_cast<unsigned char>(line[0])) ? std::stoull(line) : 0;
}

// The poll of the input line at or before `at` in the text.
uint64_t pollBefore(const std::string& text, size_t at) {
    // Clock lines carry no poll of their own, so the highest number seen up to the position stands
    // for the moment. If the position is the first character of a line, that line does not count;
    // if it is just after the line's number, it does.
    uint64_t poll = 0;
    std::istringstream in(text.substr(0, at));
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) poll = std::max(poll, pollOf(line));
    return poll;
}

// The recording with mark lines put in at their polls, and said to be
// edited.
std::string withMarks(const std::string& text, const std::vector<std::pair<uint64_t, std::string>>& marks) {
    std::string out;
    size_t next = 0;
    bool input = false;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const bool end = line.rfind("end ", 0) == 0;
        // A mark goes before the first line with a later poll, so after everything at its own
        // poll. Among polls 1004, 1006 and 1010, a mark for 1006 lands just before 1010. Marks
        // still left are written before the end line. The marks must come in rising order, because
        // only the next one is looked at.
        while (input && next < marks.size() && (end || pollOf(line) > marks[next].first))
            out += std::to_string(marks[next].first) + " mark " + marks[next].second + "\n", ++next;
        // Set after the loop above, so marks can be placed only from the line following "input"
        // and never in the header.
        input = input || line == "input";
        out += (line.rfind("sum ", 0) == 0 ? "sum edited" : line) + "\n";
    }
    return out;
}

uint64_t endPoll(const std::string& text) {
    const size_t at = text.rfind("\nend ");
    // Skips the five characters of "\nend " and reads the number up to the next space. The text
    // must contain an end line.
    return std::stoull(text.substr(at + 5));
}

// One change that makes the game play otherwise than recorded. The returned position gives the
// test a lower bound, as the replay cannot differ before the place that was edited.
struct Edit {
    const char* what;
    // Changes the text; gives where the change is.
    std::function<size_t(std::string& text)> change;
};

void PrintTo(const Edit& e, std::ostream* os) {
    *os << e.what;
}

class ReplayDivergence : public ::testing::TestWithParam<Edit> {};

Edit seedEdit(const char* what, const char* seed) {
    // The lambda keeps the pointer and not a copy of the text, so the seed must outlive the test
    // registration; the callers pass string literals. The whole line is replaced, so seeds of any
    // length fit.
    return Edit{what, [seed](std::string& text) {
                    const size_t at = text.find("\nseed ") + 1;
                    text.replace(at, text.find('\n', at) - at, std::string("seed ") + seed);
                    return at;
                }};
}

// The recorded war of 1208, changed and sealed again, as a program that
// plays otherwise would replay it: stopped where it first differs.
TEST_P(ReplayDivergence, StopsWithThreeAtTheFirstDifference) {
    std::string text = readTextFile(orderWar);
    const size_t at = GetParam().change(text);
    ASSERT_NE(at, std::string::npos);
    const uint64_t edited = pollBefore(text, at);
    const std::string dir = runDir("edited");
    // Sealed again so that the edited text is accepted and played. The difference must then be
    // found by the game's course, with code 3, and not by the sum, with code 2.
    writeText(dir + "/edited.rpl", sealReplay(text));
    const ReplayRun replayed = run(headless(dir) + std::vector<std::string>{"--replay", dir + "/edited.rpl"});
    EXPECT_EQ(replayed.code, 3) << replayed.errors;
    const std::string said = "replay diverged at poll ";
    const size_t named = replayed.errors.find(said);
    ASSERT_NE(named, std::string::npos) << replayed.errors;
    const uint64_t poll = std::stoull(replayed.errors.substr(named + said.size()));
    EXPECT_GE(poll, edited) << replayed.errors;
    // One poll past the end is allowed: a game that goes on after the recorded end is reported at
    // the poll following it.
    EXPECT_LE(poll, endPoll(text) + 1) << replayed.errors;
    // It says when in the campaign, and what differs.
    EXPECT_NE(replayed.errors.find(" 120", named), std::string::npos) << replayed.errors;
}

INSTANTIATE_TEST_SUITE_P(
    Edits, ReplayDivergence,
    ::testing::Values(seedEdit("seed 1", "1"), seedEdit("seed 2", "2"), seedEdit("seed 12345", "12345"),
                      seedEdit("seed 4000000000", "4000000000"),
                      Edit{"one clock run longer",
                           [](std::string& text) {
                               // The first run of readings in the battle of March 1208.
                               const size_t from = text.find(" month 1208 3 ");
                               // Finds the first line of clock readings after the month line and
                               // steps over the newline, so the returned position is the start of
                               // that line.
                               const size_t line = text.find("\nc ", from) + 1;
                               const size_t star = text.find('*', line);
                               const size_t end = text.find_first_of(" \n", star);
                               const long count = std::stol(text.substr(star + 1, end - star - 1));
                               // Only the count behind the star changes: a run written as 7*12
                               // becomes 7*13. The number is read and replaced as text up to the
                               // next space or newline, so 9 may grow to 10.
                               text.replace(star + 1, end - star - 1, std::to_string(count + 1));
                               return line;
                           }},
                      Edit{"a reading put in",
                           [](std::string& text) {
                               const size_t line = text.find("\nc ", text.find(" month 1206 6 ")) + 1;
                               // The readings already there stay, but each later one now comes one
                               // place further on in the list.
                               text.insert(line, "c 7\n");
                               return line;
                           }},
                      Edit{"one key another",
                           [](std::string& text) {
                               // Down becomes Up in the menu of a month of 1207.
                               const size_t line = text.find(" x 80 ", text.find(" month 1207 2 "));
                               // Both strings are six characters long, so nothing after them
                               // shifts. The result is the start of the changed line, found by
                               // going back to the newline before it.
                               text.replace(line, 6, " x 72 ");
                               return text.rfind('\n', line) + 1;
                           }}),
    [](const ::testing::TestParamInfo<Edit>& param) {
        std::string name;
        for (const char* c = param.param.what; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
        return name;
    });

// Leaving the game is recorded as its end; a replay whose last Enter went
// elsewhere stops at the next poll instead of waiting in the question.
TEST(Replay, LeavingThatDoesNotHappenStopsAtOnce) {
    const std::string dir = runDir("leaving");
    writeText(dir + "/leave.txt",
              "key Space\nwait 1000\nkey Space\nwait 1000\nkey Down 5\nkey Enter\nkey Down 4\nkey Enter\n"
              "key Left\nkey Enter\n");
    const ReplayRun recorded =
        run(headless(dir) + std::vector<std::string>{"--script", dir + "/leave.txt", "--seed", "3",
                                                     "--record", dir + "/leave.rpl"});
    ASSERT_EQ(recorded.code, 0) << recorded.errors;
    std::string text = readTextFile(dir + "/leave.rpl");
    // Makes sure the recording ends with an exit. If the script had stopped short of leaving the
    // game, the changed recordings below would test nothing.
    ASSERT_NE(text.find("\nend " + std::to_string(endPoll(text)) + " exit "), std::string::npos);
    const ReplayRun plain = run(headless(dir) + std::vector<std::string>{"--replay", dir + "/leave.rpl"});
    EXPECT_EQ(plain.code, 0) << plain.errors;

    // Three keys to stand in for the last Enter. Each is four characters, like "k 13", so the
    // replacement below fits exactly and the rest of the line keeps its place.
    for (const char* instead : {"k 27", "k 32", "x 75"}) {
        std::string changed = text;
        const size_t last = changed.rfind(" k 13 ");
        changed.replace(last + 1, 4, instead);
        writeText(dir + "/changed.rpl", sealReplay(changed));
        const ReplayRun replayed =
            run(headless(dir) + std::vector<std::string>{"--replay", dir + "/changed.rpl"});
        EXPECT_EQ(replayed.code, 3) << instead;
        EXPECT_NE(replayed.errors.find("replay diverged at poll " + std::to_string(endPoll(text) + 1) +
                                       " (January 1205): the game went on past the recorded end"),
                  std::string::npos)
            << instead << ": " << replayed.errors;
    }
}

// A session that only reads the clock while the button is held: the
// script's waits come from each input's own moment, so the held button is
// held as long as it was, not through the idle minute before it.
TEST(Replay, TheScriptOfAHeldButtonAfterAnIdleMenuReachesItsMarks) {
    const std::string dir = runDir("held");
    writeText(dir + "/held.txt",
              "key Space\nwait 1000\nkey Space\nwait 1000\nkey Enter\nwait 30000\nmove 250 372\npress left\n"
              "wait 2390\nrelease left\nwait 700\nmove 40 372\npress left\nwait 500\nrelease left\nwait 300\n"
              "key Down 3\nkey Enter\nwait 200\n");
    ASSERT_EQ(run(headless(dir) + std::vector<std::string>{"--script", dir + "/held.txt", "--seed", "9",
                                                           "--record", dir + "/held.rpl"})
                  .code,
              0);
    // Marks after each hold and at the end, put in by hand.
    const std::string text = readTextFile(dir + "/held.rpl");
    std::vector<std::pair<uint64_t, std::string>> marks;
    for (const char* where : {" m 250 372 ", " m 40 372 "}) {
        // The inner search finds the press at this spot, a mouse line with button state 1, and the
        // outer one finds the first line after it with state 0, the release. The result points
        // just behind the poll number, so pollBefore() counts the release line itself.
        const size_t at = text.find(std::string(where) + "0 ", text.find(std::string(where) + "1 "));
        ASSERT_NE(at, std::string::npos) << where << " in " << text;
        // The mark is set three polls after the release. The loop goes through the holds in the
        // order they were played and the end comes last, which gives withMarks() the rising order
        // it needs.
        marks.emplace_back(pollBefore(text, at) + 3, "held-" + std::to_string(marks.size() + 1));
    }
    marks.emplace_back(endPoll(text), "ended");
    writeText(dir + "/marked.rpl", withMarks(text, marks));

    const std::string replayed = runDir("held-replayed");
    const ReplayRun converted =
        run(headless(replayed) +
            std::vector<std::string>{"--replay", dir + "/marked.rpl", "--script-out", dir + "/held-out.txt"});
    ASSERT_EQ(converted.code, 0) << converted.errors;
    const std::string script = readTextFile(dir + "/held-out.txt");
    // The button was held for 2390 ms in the script that was recorded. Only the first digits are
    // compared, so 2390 to 2399 all pass, while the idle 30000 before the press would not.
    EXPECT_NE(script.find("press left\nwait 239"), std::string::npos) << script;

    const std::string played = runDir("held-played");
    const ReplayRun fromScript =
        run(headless(played) + std::vector<std::string>{"--script", dir + "/held-out.txt", "--seed", "9"});
    ASSERT_EQ(fromScript.code, 0) << fromScript.errors;
    for (const char* mark : {"held-1.json", "held-2.json", "ended.json", "final.json"}) {
        const std::string state = readTextFile(replayed + "/shots/" + mark);
        // Without this, a mark that wrote nothing in either run could pass as two equal empty
        // texts.
        ASSERT_FALSE(state.empty()) << mark;
        EXPECT_EQ(readTextFile(played + "/shots/" + mark), state) << mark;
    }
    // The holds moved men, a step at once and then by the clock: 32 to the
    // army, 3 back.
    EXPECT_EQ(jsonNumber(readTextFile(replayed + "/shots/ended.json"), "armySoldiers"), 1 + 32 - 3);
}

// --- what a recording carries --------------------------------------------

TEST(Replay, ARecordingKeepsTheSavedGamesItBeganWith) {
    // Slot 3 is saved in one game; the next, recorded, loads it.
    const std::string dir = runDir("slot-3");
    writeText(dir + "/save.txt",
              "key Space\nwait 1000\nkey Space\nwait 1000\nkey Down 2\nkey Enter\nkey Right 10\nkey Down 5\n"
              "key Enter\nstate saved.json\nkey Down 5\nkey Enter\nkey Down 2\nkey Enter\nkey Down 2\n"
              "key Enter\n");
    // This run only fills slot 3. The recorded run uses the same folder, so it finds the slot
    // there, and it has another seed, so the matching money has to come from the loaded game.
    ASSERT_EQ(
        run(headless(dir) + std::vector<std::string>{"--script", dir + "/save.txt", "--seed", "4"}).code, 0);
    writeText(dir + "/load.txt",
              "key Space\nwait 1000\nkey Space\nwait 1000\nkey Down 5\nkey Enter\nkey Down 3\nkey Enter\n"
              "key Left\nkey Enter\nkey Down 2\nkey Enter\nstate loaded.json\n");
    const ReplayRun recorded =
        run(headless(dir) + std::vector<std::string>{"--script", dir + "/load.txt", "--seed", "5", "--record",
                                                     dir + "/load.rpl"});
    ASSERT_EQ(recorded.code, 0) << recorded.errors;
    const std::string loaded = readTextFile(dir + "/shots/loaded.json");
    EXPECT_EQ(jsonNumber(loaded, "month"), 2);
    EXPECT_EQ(jsonNumber(loaded, "money"), jsonNumber(readTextFile(dir + "/shots/saved.json"), "money"));

    // A fresh folder without slot 3. The replay can load that game only from the recording.
    const std::string empty = runDir("empty");
    const ReplayRun replayed = run(headless(empty) + std::vector<std::string>{"--replay", dir + "/load.rpl"});
    ASSERT_EQ(replayed.code, 0) << replayed.errors;
    EXPECT_EQ(readTextFile(empty + "/shots/final.json"), loaded);
    // Nothing was made there, not even the autosave of leaving.
    EXPECT_TRUE(fs::is_empty(empty + "/save"));
}

TEST(Replay, AFirstFormatRecordingIsReadAndMadeAnew) {
    const std::string dir = runDir("format-1");
    writeText(dir + "/old.rpl", format1(readTextFile(firstYearReplay())));
    // Replaying and recording at once writes the session anew. format1() took out the hashes, the
    // months and the sum, so the new file can have them only from this playthrough.
    const ReplayRun old = run(
        headless(dir) + std::vector<std::string>{"--replay", dir + "/old.rpl", "--record", dir + "/new.rpl"});
    ASSERT_EQ(old.code, 0) << old.errors;
    EXPECT_NE(old.errors.find("a recording of format 1"), std::string::npos) << old.errors;
    // Nothing is lost on the way: the very file the second format records.
    EXPECT_EQ(readTextFile(dir + "/new.rpl"), readTextFile(firstYearReplay()));

    const std::string again = runDir("format-2");
    const ReplayRun replayed = run(headless(again) + std::vector<std::string>{"--replay", dir + "/new.rpl"});
    ASSERT_EQ(replayed.code, 0) << replayed.errors;
    EXPECT_EQ(readTextFile(again + "/shots/final.json"), readTextFile(dir + "/shots/final.json"));
}

TEST(Replay, EveryCutOfARecordingIsRefusedWithoutACrash) {
    const std::string text = readTextFile(firstYearReplay());
    const std::string dir = runDir("cuts");
    // The header, a cut inside each kind of line, and the last line.
    for (size_t size = 1; size + 1 < text.size(); size += text.size() / 37 + 1) {
        // The step is the 37th part of the text plus one, so at most 37 cuts are tried: 37000
        // bytes give sizes 1, 1002 and so on up to 36037. The loop's bound leaves out the text
        // that lacks only its final newline.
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
             std::vector<std::string>{"--headless", "--replay", "a.rpl", "--script", "s.txt"},
             std::vector<std::string>{"--headless", "--script-out", "s.txt"},
             std::vector<std::string>{"--replay", "a.rpl", "--replay-speed", "3"},
         }) {
        EXPECT_EQ(run(args).code, 2) << args[0] << " " << args[1];
    }
    // A re-recording would write over what it plays.
    fs::copy_file(firstYearReplay(), dir + "/year.rpl");
    // The same file under another spelling. Comparing the two paths as plain strings would miss
    // it, and the recording would be emptied while it was still needed.
    const ReplayRun over = run(headless(dir) + std::vector<std::string>{"--replay", dir + "/year.rpl",
                                                                        "--record", dir + "/./year.rpl"});
    EXPECT_EQ(over.code, 2);
    EXPECT_NE(over.errors.find("would write over the replay"), std::string::npos) << over.errors;
    EXPECT_EQ(readTextFile(dir + "/year.rpl"), readTextFile(firstYearReplay()));
    // The folder in the path does not exist, so the recording cannot be opened. The run must end
    // there with code 2 and not play a session that could not be kept.
    const ReplayRun unwritable =
        run(headless(dir) + std::vector<std::string>{"--record", dir + "/no/such/folder.rpl"});
    EXPECT_EQ(unwritable.code, 2);
    EXPECT_NE(unwritable.errors.find("cannot write the recording"), std::string::npos) << unwritable.errors;
}

}  // namespace
