// SPDX-License-Identifier: GPL-3.0-or-later
// The run log of --log and the script's checks of the status line and the
// campaign, through the real program in a process of its own.
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "campaign/state.h"
#include "options/autosave.h"
#include "support/harness.h"

namespace fs = std::filesystem;

namespace {

// Drives the real game with keyboard scripts and judges it from outside, by its exit code,
// standard error, screenshots and the log it leaves. A test joins script pieces into one text,
// runs it in a scratch folder, then compares the error or parses the log into entries and checks
// their kinds, fields and times. Tests that need the refusal message write an autosave first and
// start with --continue, so the save must be on disk before the run. Script lines are counted:
// toTheMap has four and freeUgandi six, so errors are expected at script.txt:5 or script.txt:11.
// Other tests point the outputs at targets that cannot be written or run full.
const std::string toTheMap = "key Space\nwait 1000\nkey Space\nwait 1000\n";
// Ends one month from the main menu; three in a row must log three month-ends.
const std::string pass = "key Down 4\nkey Enter\n";
// "Liikumised", "Vabastamine", then Ugandi, a free neighbour of Sakala: the
// refusal is a message, and the county choice comes back.
const std::string freeUgandi = "key Down\nkey Enter\nkey Down\nkey Enter\nkey Down\nkey Enter\n";
// A pixel of the message's yellow letters while it stands.
const std::string messageLetter = "expect-pixel 298 420 14\n";

// A campaign in which the Order holds Nurmekund, so that "Vabastamine" asks
// for a county; --continue starts on it.
void autosaveWithOrderCounty(const std::string& dir) {
    CampaignState state;
    newGame(state);
    // The owner and the count below go together: orderConquered is the number of counties the
    // Order holds, here one.
    state.counties[8].owner = ownerOrder;
    state.orderConquered = 1;
    const SaveSlot slot = encodeAutosave(state, 1, monthStart);
    // An ofstream does not create folders, so the save folder has to exist before the file is
    // opened.
    fs::create_directories(dir + "/save");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before any game process can look for it.
    std::ofstream(dir + "/save/" + autosaveFileName, std::ios::binary)
        .write(reinterpret_cast<const char*>(slot.data()), static_cast<std::streamsize>(slot.size()));
}

// One entry of the log: "1225 tone-off 1000 25" gives ms 1225, kind "tone-off" and rest "1000 25".
struct LogLine {
    uint64_t ms;
    std::string kind;
    std::string rest;  // the fields after the kind
};

// Splits the log into entries in file order. Only the time and the kind are parsed; the other
// fields stay one string, since their number differs from kind to kind.
std::vector<LogLine> readLog(const std::string& path) {
    std::vector<LogLine> lines;
    std::istringstream in(readTextFile(path));
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream words(text);
        LogLine line;
        words >> line.ms >> line.kind;
        // std::ws drops the blank after the kind, and getline keeps the blanks inside quoted
        // texts. A kind with no fields leaves rest empty.
        std::getline(words >> std::ws, line.rest);
        lines.push_back(line);
    }
    return lines;
}

// Copies the entries of one kind and keeps their order, so back() of the result is the latest one.
std::vector<LogLine> ofKind(const std::vector<LogLine>& log, const std::string& kind) {
    std::vector<LogLine> found;
    for (const LogLine& l : log)
        if (l.kind == kind) found.push_back(l);
    return found;
}

// --- the script's checks --------------------------------------------------

struct ScriptCheck {
    const char* what;
    std::string lines;  // after freeUgandi
    // The exit code: 0 when the checks hold, 3 when one fails, 2 for a line that lacks its value.
    int code;
    std::string err;  // a part of standard error; empty: nothing there
};

// googletest finds this by its name and prints the case's title in place of the raw bytes of the
// struct.
void PrintTo(const ScriptCheck& c, std::ostream* os) {
    *os << c.what;
}

// The fixture only carries the parameter. Its cases run under "Table/ScriptChecks", so the plain
// TESTs named ScriptChecks below form a suite apart from them.
class ScriptChecks : public ::testing::TestWithParam<ScriptCheck> {};

TEST_P(ScriptChecks, OfTheMessageAfterALiberationOfAFreeCounty) {
    const ScriptCheck& c = GetParam();
    const std::string dir = scratchDir("checks");
    autosaveWithOrderCounty(dir);
    const GameProcessRun run =
        runGameProcess(dir, toTheMap + freeUgandi + c.lines + "key Esc\n", "--continue");
    EXPECT_EQ(run.code, c.code) << run.err;
    // An empty err needs a branch of its own: find("") succeeds in any string, so the search below
    // would let unexpected output pass.
    if (c.err.empty()) {
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
}

// Line 11 is the first after freeUgandi.
INSTANTIATE_TEST_SUITE_P(
    Table, ScriptChecks,
    ::testing::Values(
        ScriptCheck{"the text, once the message is wiped", "expect-text See maakond on vaba\n", 0, ""},
        ScriptCheck{"the text and the letters while it stands",
                    "in-message\nexpect-text See maakond on vaba\n" + messageLetter, 0, ""},
        ScriptCheck{"the letters are gone without in-message", messageLetter, 3,
                    "script.txt:11: pixel (298, 420) is 0, expected 14"},
        ScriptCheck{"another text", "expect-text See maakond on vallutatud\n", 3,
                    "script.txt:11: expect-text \"See maakond on vallutatud\": last message was \"See "
                    "maakond on vaba\""},
        ScriptCheck{"another text while it stands", "in-message\nexpect-text Vabastada saab naabermaakonda\n",
                    3,
                    "script.txt:12: expect-text \"Vabastada saab naabermaakonda\": last message was "
                    "\"See maakond on vaba\""},
        ScriptCheck{"a text with one more blank", "expect-text See maakond on vaba \n", 3,
                    "last message was \"See maakond on vaba\""},
        ScriptCheck{"a figure of the campaign", "expect-state armyCounty 13\nexpect-state orderConquered 1\n",
                    0, ""},
        ScriptCheck{"another figure", "expect-state armyCounty 14\n", 3,
                    "script.txt:11: expect-state armyCounty 14: armyCounty is 13"},
        ScriptCheck{"a figure while the message stands", "in-message\nexpect-state orderConquered 1\n", 0,
                    ""},
        ScriptCheck{"a field the state has not", "expect-state armycounty 13\n", 3,
                    "script.txt:11: expect-state: the state has no field 'armycounty'"},
        ScriptCheck{"a field inside the county array", "expect-state owner 0\n", 3, "has no field 'owner'"},
        ScriptCheck{"a field without a value", "expect-state armyCounty\n", 2,
                    "script.txt:11: expected FIELD VALUE"}),
    [](const ::testing::TestParamInfo<ScriptCheck>& param) {
        // Test names may hold only letters, digits and underscores: "the text, once" becomes
        // "the_text__once", the comma and the blank giving one underscore each. Titles must still
        // differ after this, as names may not repeat.
        std::string name;
        for (const char* p = param.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(ScriptChecks, AMessageThatNeverComesFailsTheScript) {
    const std::string dir = scratchDir("no-message");
    const GameProcessRun run = runGameProcess(dir, toTheMap + "in-message\nshot never.png\n");
    EXPECT_EQ(run.code, 3);
    EXPECT_NE(run.err.find("script.txt:5: in-message: no message came within 10 minutes"), std::string::npos)
        << run.err;
    // The shot stands right after the failing line, so its absence shows that the script stopped
    // there.
    EXPECT_FALSE(fs::exists(dir + "/shots/never.png"));
}

TEST(ScriptChecks, InAMonthsEndMessageTheMonthHasNotEndedYet) {
    // With this seed a storm sinks two ships at the end of January 1205.
    const std::string dir = scratchDir("storm");
    // While the message stands the month still reads 1. The second pass takes the game through
    // February as well, hence 3 and not 2, and expect-text still finds the storm's text as the
    // last message.
    const std::string script = toTheMap + pass +
                               "in-message\n"
                               "expect-text Tormi ajal hukkus 2 laeva !\n"
                               "expect-state month 1\n"
                               "expect-state ships 33\n" +
                               pass +
                               "expect-text Tormi ajal hukkus 2 laeva !\n"
                               "expect-state month 3\n";
    const GameProcessRun run = runGameProcess(dir, script, "--seed 1205");
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
}

// --- the run log ------------------------------------------------------------

TEST(RunLog, AMessageIsTimedBetweenItsTwoTones) {
    const std::string dir = scratchDir("log-message");
    autosaveWithOrderCounty(dir);
    ASSERT_EQ(
        runGameProcess(dir, toTheMap + freeUgandi + "key Esc\n", "--continue --log " + dir + "/run.log").code,
        0);
    const std::vector<LogLine> log = readLog(dir + "/run.log");
    // The first 1000 tone marks the start of the message; what the title and the intro logged
    // before it is skipped.
    size_t at = 0;
    while (at < log.size() && !(log[at].kind == "tone-on" && log[at].rest == "1000")) ++at;
    ASSERT_LT(at, log.size()) << "no message tone";
    // Times are compared relative to this tone, so the length of the intro does not matter.
    const uint64_t start = log[at].ms;
    // What a message is: a tone of 25 ms, the text, 2.5 seconds, the line
    // cleared, a tone of 5 ms. The texts drawn between are left out.
    const struct {
        // Milliseconds since the first tone: 25 + 2500 = 2525 for the clearing, and 5 more make
        // 2530 for the end of the last tone.
        uint64_t after;
        const char* kind;
        const char* rest;
    } expected[] = {
        {0, "tone-on", "1000"},
        {25, "tone-off", "1000 25"},
        {25, "status", "45 410 14 \"See maakond on vaba\""},
        {25, "message", "\"See maakond on vaba\""},
        {2525, "status", "45 410 14 \"\""},
        {2525, "tone-on", "500"},
        {2530, "tone-off", "500 5"},
    };
    size_t k = 0;
    // Walks the log and the table side by side, so entries of the same millisecond must also come
    // in the listed order.
    for (size_t i = at; i < log.size() && k < std::size(expected); ++i) {
        if (log[i].kind == "text") continue;
        EXPECT_EQ(log[i].kind, expected[k].kind) << "event " << k;
        EXPECT_EQ(log[i].rest, expected[k].rest) << "event " << k;
        EXPECT_EQ(log[i].ms - start, expected[k].after) << "event " << k;
        ++k;
    }
    // A log that breaks off early leaves the loop with k below the table's size and no mismatch
    // seen; only this check catches it.
    EXPECT_EQ(k, std::size(expected));
    // The status line's text is drawn as a text too, where the line stands.
    bool drawn = false;
    // A second pass from the same tone, because the loop above skipped the text entries.
    for (size_t i = at; i < log.size() && !drawn; ++i)
        drawn = log[i].kind == "text" && log[i].rest == "45 410 14 4 0 \"See maakond on vaba\"";
    EXPECT_TRUE(drawn);
}

TEST(RunLog, AMonthsEndPerMonthAndTonesInPairs) {
    const std::string dir = scratchDir("log-months");
    // "Ülekanne" and back shows one window; then three months are passed.
    const std::string script = toTheMap + "key Enter\nkey Down 3\nkey Enter\n" + pass + pass + pass;
    ASSERT_EQ(runGameProcess(dir, script, "--log " + dir + "/run.log").code, 0);
    const std::vector<LogLine> log = readLog(dir + "/run.log");
    ASSERT_FALSE(log.empty());

    std::vector<std::string> months;
    for (const LogLine& l : ofKind(log, "month-end")) months.push_back(l.rest);
    // Comparing whole lists checks the number and the order of the months along with their values.
    EXPECT_EQ(months, (std::vector<std::string>{"1205 1", "1205 2", "1205 3"}));

    const auto opened = ofKind(log, "window-open");
    const auto closed = ofKind(log, "window-close");
    ASSERT_EQ(opened.size(), 1u);
    ASSERT_EQ(closed.size(), 1u);
    // The opening entry must begin with the closing entry's fields and go on after a blank. The
    // blank counts: without it, "1 2" would also match an opening "1 23".
    EXPECT_EQ(opened[0].rest.substr(0, closed[0].rest.size() + 1), closed[0].rest + " ");
    EXPECT_LT(opened[0].ms, closed[0].ms);

    // Each tone stops before the next starts, and none is left sounding.
    std::string sounding;
    // The time of the latest tone-on, from which the length in its tone-off is worked out.
    uint64_t since = 0;
    int tones = 0;
    for (const LogLine& l : log) {
        if (l.kind == "tone-on") {
            // Nothing may be sounding here; a tone started over another one would show up as a
            // non-empty string.
            EXPECT_EQ(sounding, "") << "at " << l.ms;
            sounding = l.rest;
            since = l.ms;
            ++tones;
        } else if (l.kind == "tone-off") {
            // A tone-off repeats the pitch and adds the length: "1000" on at 400 and off at 425
            // must read "1000 25".
            EXPECT_EQ(l.rest, sounding + " " + std::to_string(l.ms - since)) << "at " << l.ms;
            sounding.clear();
        }
    }
    EXPECT_EQ(sounding, "");
    EXPECT_GT(tones, 3);  // the income counted up at least

    // The title and the intro wipe the screen; time never runs back.
    EXPECT_FALSE(ofKind(log, "wipe-screen").empty());
    EXPECT_FALSE(ofKind(log, "clear-device").empty());
    // Equal times are allowed, since one millisecond can hold several entries. The message counts
    // lines from 1, hence i + 1.
    for (size_t i = 1; i < log.size(); ++i) ASSERT_LE(log[i - 1].ms, log[i].ms) << "line " << i + 1;
}

// A failed check ends the program early with code 3; the entries up to that point must still reach
// the file.
TEST(RunLog, IsWholeAfterAFailedCheck) {
    const std::string dir = scratchDir("log-failed");
    autosaveWithOrderCounty(dir);
    const GameProcessRun run = runGameProcess(dir, toTheMap + freeUgandi + "expect-text Ikaldus !\nkey Esc\n",
                                              "--continue --log " + dir + "/run.log");
    ASSERT_EQ(run.code, 3);
    const std::string text = readTextFile(dir + "/run.log");
    ASSERT_FALSE(text.empty());
    // A final newline shows that the last entry was not cut in the middle.
    EXPECT_EQ(text.back(), '\n');
    const std::vector<LogLine> log = readLog(dir + "/run.log");
    const auto messages = ofKind(log, "message");
    // ASSERT rather than EXPECT, as the next line reads element 0.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rest, "\"See maakond on vaba\"");
    // The county choice came back after it, and the log holds it too.
    EXPECT_EQ(ofKind(log, "status").back().rest, "45 410 14 \"Sakala\"");
}

// Stopped, should it wait for anything.
GameProcessRun runBounded(const std::string& dir, const std::string& script, const std::string& extra) {
    // Opening a FIFO to write normally blocks until a reader comes, so a game that tried it would
    // otherwise hang the test.
    return runGameProcess(dir, script, extra, 60);
}

TEST(RunLog, OnlyARegularFileIsWrittenAndNothingWaitsToFindOut) {
    const std::string dir = scratchDir("log-refused");
    fs::create_directories(dir + "/folder");
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    // Recorded now for the replay at the end of this test.
    ASSERT_EQ(runGameProcess(dir, toTheMap, "--record " + dir + "/session.rpl").code, 0);
    // The loop below deletes the save folder before each case; under another name, the one that
    // belongs to the recording survives for the replay.
    fs::rename(dir + "/save", dir + "/recorded-save");
    const struct {
        std::string option;
        std::string says;
    } cases[] = {
        {"--log " + dir + "/no-such-folder/run.log",
         "cannot write the log " + dir + "/no-such-folder/run.log: No such file or directory"},
        {"--log " + dir + "/folder", "cannot write the log " + dir + "/folder: is a folder"},
        {"--log /dev/full", "cannot write the log /dev/full: is a device"},
        {"--log " + dir + "/fifo", "cannot write the log " + dir + "/fifo: is a FIFO"},
        {"--record " + dir + "/fifo", "cannot write the recording " + dir + "/fifo: is a FIFO"},
        {"--log", "--log needs a value"},
    };
    for (const auto& c : cases) {
        fs::remove_all(dir + "/save");
        const GameProcessRun run = runBounded(dir, toTheMap + "shot map.png\n", c.option);
        EXPECT_EQ(run.code, 2) << c.option;
        // One line, and the help after a bad command line.
        const std::string line = "sirvetu: " + c.says + "\n";
        // rfind(..., 0) == 0 means "starts with": the bare option is followed by the usage text,
        // whose wording is left open, while the other cases must print exactly one line.
        if (c.option == "--log")
            EXPECT_EQ(run.err.rfind(line + "usage: ", 0), 0u) << run.err;
        else
            EXPECT_EQ(run.err, line);
        // The script would have taken this shot, so the refusal came before the play got that far.
        EXPECT_FALSE(fs::exists(dir + "/shots/map.png")) << c.option;
    }
    // The refused FIFO must still be one, not replaced by a regular file.
    EXPECT_TRUE(fs::is_fifo(dir + "/fifo"));

    // A replay's script takes no script of its own.
    const std::string command = "timeout -s KILL 60 " + std::string(SIRVETU_PROGRAM) +
                                " --headless --replay " + dir + "/session.rpl --save-dir " + dir +
                                "/recorded-save --data " + SIRVETU_DATA_DIR +
                                " --script-out /dev/full 2>&1 >/dev/null";
    // The order of the redirections matters: standard error is sent to the pipe first, then
    // standard output is thrown away. The other way round both would be lost.
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::array<char, 4096> buffer{};
    std::string err;
    // Reads until fread returns 0, at the end of the pipe, so the child has finished writing
    // before pclose waits for it.
    for (size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) err.append(buffer.data(), n);
    const int status = pclose(pipe);
    // -1 stands for a death by signal and cannot be taken for the expected exit code 2.
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2);
    EXPECT_EQ(err, "sirvetu: cannot write the script /dev/full: is a device\n");
}

// A folder of its own that holds only `room` bytes more, or empty where no
// file system can be mounted here (not root, in a container).
class FullFolder {
public:
    // Mounts a 64 KiB tmpfs and fills 65536 - room bytes of it: a room of 4096 makes a filler of
    // 61440, a room of 0 takes everything. tmpfs gives out space in whole pages, so room should be
    // a multiple of the page size.
    FullFolder(const std::string& dir, size_t room) : dir_(dir) {
        fs::create_directories(dir);
        // On failure mounted_ stays false and no filler is written; the caller has to ask
        // mounted() before relying on the limit.
        if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0) return;
        mounted_ = true;
        std::ofstream(dir + "/filler") << std::string(65536 - room, 'f');
    }
    ~FullFolder() {
        // MNT_DETACH takes the folder out of the tree even if something still uses it. Without a
        // mount of its own the object must not unmount anything.
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    // A copy would unmount the same folder a second time.
    FullFolder(const FullFolder&) = delete;
    FullFolder& operator=(const FullFolder&) = delete;
    bool mounted() const { return mounted_; }

private:
    std::string dir_;
    bool mounted_ = false;
};

TEST(RunLog, AnOutputThatLosesLinesEndsTheRunWithOneLine) {
    const std::string dir = scratchDir("log-full");
    // The log runs out of room in the intro, the recording at its first line.
    const struct {
        const char* option;
        const char* what;
        // Bytes left for the output, and so also the size the file must end up with.
        size_t room;
    } cases[] = {{"--log", "the log", 4096}, {"--record", "the recording", 0}};
    for (const auto& c : cases) {
        // Lives for one turn of the loop: the mount must outlast the file_size check below and
        // goes away before the next case.
        const FullFolder full(dir + "/full" + c.option, c.room);
        // GTEST_SKIP returns from the whole test, so the remaining case is not tried either.
        if (!full.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
        const std::string path = dir + "/full" + c.option + "/output";
        // The saves lie outside the small file system, so only the output under test competes for
        // its space.
        fs::remove_all(dir + "/save");
        const GameProcessRun run =
            runBounded(dir, toTheMap + pass + "shot after.png\n", std::string(c.option) + " " + path);
        EXPECT_EQ(run.code, 2) << c.option;
        EXPECT_EQ(run.err, "sirvetu: " + std::string(c.what) + " " + path +
                               " was not written whole: No space left on device\n");
        // The file is filled to the last free byte: 4096 for the log, 0 for the recording.
        EXPECT_EQ(fs::file_size(path), c.room) << c.option;
        EXPECT_FALSE(fs::exists(dir + "/shots/after.png")) << c.option;
    }
}

TEST(RunLog, AnOldFileIsReplaced) {
    const std::string dir = scratchDir("log-replaced");
    // Long on purpose: writing over the start of the file without cutting it would leave a tail of
    // x behind a shorter log.
    std::ofstream(dir + "/run.log") << std::string(100000, 'x') << "\n";
    ASSERT_EQ(runGameProcess(dir, toTheMap, "--log " + dir + "/run.log").code, 0);
    const std::string text = readTextFile(dir + "/run.log");
    // Looks for nine x in a row, because a single one also occurs in a proper log, as in the kind
    // "text".
    EXPECT_EQ(text.find('x' + std::string("xxxxxxxx")), std::string::npos);
    // Finding the greeting rules out that the old content went away and nothing took its place.
    EXPECT_NE(text.find("status 45 410 14 \"Tere tulemast !\""), std::string::npos);
}

}  // namespace
