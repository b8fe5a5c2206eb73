// SPDX-License-Identifier: GPL-3.0-or-later
// The autosave through the real program: written at each month's end and when
// the window closes, taken up again by --continue, and never in the way of
// play when it cannot be written or read.
#include "options/autosave.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/harness.h"

namespace fs = std::filesystem;

namespace {

// Title and intro, each Space on its own screen.
const std::string toTheMap = "key Space\nwait 1000\nkey Space\nwait 1000\n";
const std::string pass = "key Down 4\nkey Enter\n";

std::string shot(const std::string& dir, const std::string& name) {
    return readTextFile(dir + "/shots/" + name);
}

int lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Starts the program on `script`, which ends with "shot gate.png", and kills
// it once the picture is there. The main menu then waits on the script's
// long waits after it, the campaign as it stood, until the kill. Answers
// false if it never got there.
bool playAndKill(const std::string& dir, const std::string& script) {
    const std::string shots = dir + "/shots";
    fs::create_directories(shots);
    const std::string scriptPath = dir + "/script.txt";
    std::ofstream out(scriptPath);
    out << script;
    for (int i = 0; i < 50; ++i) out << "wait 100000000\n";
    out.close();
    const std::string save = dir + "/save";
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl(SIRVETU_PROGRAM, SIRVETU_PROGRAM, "--headless", "--script", scriptPath.c_str(), "--shots",
              shots.c_str(), "--save-dir", save.c_str(), "--data", SIRVETU_DATA_DIR, "--seed", "7",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    bool reached = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!reached && std::chrono::steady_clock::now() < deadline) {
        // The picture takes its name only once it is whole.
        if (fs::exists(shots + "/gate.png")) {
            reached = true;
        } else if (waitpid(child, nullptr, WNOHANG) == child) {
            return false;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return reached;
}

TEST(Autosave, AKillInTheFourthMonthLosesOnlyThatMonth) {
    const std::string dir = scratchDir("killed");
    // Three months passed; in the fourth the sound is switched off, and then
    // the program is killed.
    ASSERT_TRUE(playAndKill(dir, toTheMap + pass + pass + pass +
                                     "state april.json\n"
                                     "key Down 5\nkey Enter\nkey Down\nkey Enter\nkey Down 4\nkey Enter\n"
                                     "shot gate.png\n"));
    const std::string april = shot(dir, "april.json");
    ASSERT_EQ(jsonNumber(april, "month"), 4);

    // The six slots are as the game came with them.
    EXPECT_EQ(readTextFile(dir + "/save/SEISUD.VRK"),
              readTextFile(std::string(SIRVETU_DATA_DIR) + "/SEISUD.VRK"));
    EXPECT_EQ(fs::file_size(dir + "/save/" + autosaveFileName), uintmax_t{saveSlotSize});

    const GameProcessRun continued = runGameProcess(dir, toTheMap + "state continued.json\n", "--continue");
    EXPECT_EQ(continued.code, 0);
    EXPECT_EQ(continued.err, "");
    // The same April main menu, the income paid once, the sound still on.
    EXPECT_EQ(shot(dir, "continued.json"), april);
}

TEST(Autosave, AClosedWindowKeepsTheMonthBeingPlayed) {
    const std::string dir = scratchDir("closed");
    // February: the sound switched off, then the window closes in the main menu.
    GameProcessRun run =
        runGameProcess(dir, toTheMap + pass +
                                "key Down 5\nkey Enter\nkey Down\nkey Enter\nkey Down 4\nkey Enter\n"
                                "state closed.json\n");
    ASSERT_EQ(run.code, 0);
    const std::string closed = shot(dir, "closed.json");
    ASSERT_EQ(jsonNumber(closed, "soundOn"), 0);

    run = runGameProcess(dir, toTheMap + "state continued.json\nshot continued.png\n", "--continue");
    EXPECT_EQ(run.code, 0);
    // Still February, the sound off, and February's income not paid again.
    EXPECT_EQ(shot(dir, "continued.json"), closed);
    EXPECT_EQ(jsonNumber(closed, "month"), 2);

    // A new campaign left before anything was played keeps the autosave.
    const std::string kept = readTextFile(dir + "/save/" + autosaveFileName);
    run = runGameProcess(dir, toTheMap);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(readTextFile(dir + "/save/" + autosaveFileName), kept);
    // Once it has played a month, it is the new campaign that is kept.
    run = runGameProcess(dir, toTheMap + pass);
    run = runGameProcess(dir, toTheMap + "state again.json\n", "--continue");
    EXPECT_EQ(jsonNumber(shot(dir, "again.json"), "month"), 2);
    EXPECT_EQ(jsonNumber(shot(dir, "again.json"), "soundOn"), 1);
}

TEST(Autosave, AWindowClosedDuringAnActionKeepsTheMainMenuBeforeIt) {
    const std::string dir = scratchDir("raid");
    // The sound off, then a raid from Sakala that costs the army its man;
    // the window closes while the movements menu is still open.
    GameProcessRun run =
        runGameProcess(dir, toTheMap +
                                "key Down 5\nkey Enter\nkey Down\nkey Enter\nkey Down 4\nkey Enter\n"
                                "state menu.json\n"
                                "click 583 172\nclick 583 192\n"  // Liikumised, Rüüsteretk
                                "key Down 3\nstate raiding.json\n");
    ASSERT_EQ(run.code, 0);
    const std::string menu = shot(dir, "menu.json");
    const std::string raiding = shot(dir, "raiding.json");
    ASSERT_NE(jsonNumber(raiding, "raidMarkerY"), jsonNumber(menu, "raidMarkerY")) << "the raid never began";
    ASSERT_EQ(jsonNumber(raiding, "armySoldiers"), 0);

    run = runGameProcess(dir, toTheMap + "state continued.json\n", "--continue");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(shot(dir, "continued.json"), menu);
}

TEST(Autosave, ContinueWithoutASoundAutosaveStartsANewCampaign) {
    // A slot of April 1205 as the game writes it, to spoil byte by byte.
    CampaignState state{};
    newGame(state);
    state.month = 4;
    state.income = 42;
    state.marchCount = 3;
    const SaveSlot good = encodeAutosave(state, 1, monthStart);
    auto spoiled = [&](int at, uint8_t value) {
        std::string bytes(good.begin(), good.end());
        bytes[static_cast<size_t>(at)] = static_cast<char>(value);
        return bytes;
    };
    const struct {
        const char* what;
        bool present;
        std::string bytes;
        std::string said;
    } cases[] = {
        {"no autosave", false, "", "no autosaved campaign in"},
        {"an empty file", true, "", "autosave.vrk is damaged: 0 bytes where an autosave has 198;"},
        {"a slot cut short", true, std::string(good.begin(), good.begin() + 197),
         "autosave.vrk is damaged: 197 bytes where an autosave has 198;"},
        {"month 13", true, spoiled(191, 13), "autosave.vrk is damaged: month 13 is outside 1..12;"},
        {"an income no month draws", true, spoiled(8, 0x80),
         "autosave.vrk is damaged: the next income -32726 is outside 0..149;"},
        {"a march count past five", true, spoiled(9, 6),
         "autosave.vrk is damaged: the march count 6 is past 5;"},
        {"an unknown point in the month", true, spoiled(10, 2),
         "autosave.vrk is damaged: the point in the month 2 is neither 0 nor 1;"},
        // The kernel answers EIO to a read at the start of this file.
        {"a read error", true, "/proc/self/mem", "autosave.vrk cannot be read: Input/output error;"},
        {"a folder", true, "", "autosave.vrk cannot be read: is a folder;"},
    };
    for (const auto& c : cases) {
        const std::string dir = scratchDir("continue");
        fs::create_directories(dir + "/save");
        const std::string path = dir + "/save/autosave.vrk";
        if (c.what == std::string("a read error"))
            fs::create_symlink(c.bytes, path);
        else if (c.what == std::string("a folder"))
            fs::create_directory(path);
        else if (c.present)
            std::ofstream(path, std::ios::binary) << c.bytes;
        const GameProcessRun run = runGameProcess(dir, toTheMap + "state first.json\n", "--continue");
        EXPECT_EQ(run.code, 0) << c.what;
        EXPECT_EQ(lines(run.err), 1) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.what << ": " << run.err;
        const std::string first = shot(dir, "first.json");
        EXPECT_EQ(jsonNumber(first, "year"), 1205) << c.what;
        EXPECT_EQ(jsonNumber(first, "month"), 1) << c.what;
        EXPECT_EQ(jsonNumber(first, "money"), 1000) << c.what;
    }
    // The unspoilt slot is taken up.
    const std::string dir = scratchDir("continue");
    fs::create_directories(dir + "/save");
    std::ofstream(dir + "/save/autosave.vrk", std::ios::binary) << std::string(good.begin(), good.end());
    const GameProcessRun run = runGameProcess(dir, toTheMap + "state first.json\n", "--continue");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(jsonNumber(shot(dir, "first.json"), "month"), 4);
    EXPECT_EQ(jsonNumber(shot(dir, "first.json"), "money"), 900 + 45);
    EXPECT_EQ(jsonNumber(shot(dir, "first.json"), "marchCount"), 3);
}

// The spare beside the autosave: each month's autosave is written over it
// and takes its place, so that the spare holds the month before.
TEST(Autosave, EachMonthGoesOverTheSpareWhichKeepsTheMonthBefore) {
    const std::string dir = scratchDir("spare");
    const std::string autosave = dir + "/save/" + autosaveFileName;
    const std::string spare = autosave + ".old";
    GameProcessRun run = runGameProcess(dir, toTheMap + pass + pass);
    ASSERT_EQ(run.code, 0);
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(spare)));
    struct stat before {};
    ASSERT_EQ(::stat(spare.c_str(), &before), 0);

    run = runGameProcess(dir, toTheMap + pass + "state april.json\n", "--continue");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(jsonNumber(shot(dir, "april.json"), "month"), 4);
    // April's autosave is the spare's file, written over: no new file.
    struct stat after {};
    ASSERT_EQ(::stat(autosave.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, off_t{saveSlotSize});
    EXPECT_EQ(fs::file_size(spare), uintmax_t{saveSlotSize});

    // The spare continues March.
    fs::copy_file(spare, autosave, fs::copy_options::overwrite_existing);
    run = runGameProcess(dir, toTheMap + "state march.json\n", "--continue");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(jsonNumber(shot(dir, "march.json"), "month"), 3);
    for (const auto& entry : fs::directory_iterator(dir + "/save"))
        EXPECT_EQ(entry.path().filename().string().find(".new."), std::string::npos) << entry.path();
}

// What stands at the spare's name and is not a file of the game's alone is
// never written, nor waited on: the month's autosave is put in place as any
// new file is.
TEST(Autosave, ASpareThatIsNotTheGamesOwnIsLeftAsItStands) {
    const struct {
        const char* what;
        void (*make)(const std::string& spare, const std::string& players);
        fs::file_type stays;
    } cases[] = {
        {"a link to the player's file",
         [](const std::string& spare, const std::string& players) { fs::create_symlink(players, spare); },
         fs::file_type::symlink},
        {"another name of the player's file",
         [](const std::string& spare, const std::string& players) { fs::create_hard_link(players, spare); },
         fs::file_type::regular},
        {"a FIFO",
         [](const std::string& spare, const std::string&) { ASSERT_EQ(::mkfifo(spare.c_str(), 0600), 0); },
         fs::file_type::fifo},
        {"a folder", [](const std::string& spare, const std::string&) { fs::create_directory(spare); },
         fs::file_type::directory},
        {"a spare another game is writing",
         [](const std::string& spare, const std::string&) { std::ofstream(spare) << "the player's"; },
         fs::file_type::regular},
    };
    for (const auto& c : cases) {
        const std::string dir = scratchDir("odd-spare");
        fs::create_directories(dir + "/save");
        const std::string spare = dir + "/save/" + autosaveFileName + ".old";
        const std::string players = dir + "/notes.txt";
        std::ofstream(players) << "the player's";
        c.make(spare, players);
        // Another game's hold on the spare, as a game takes it.
        int held = -1;
        if (std::string(c.what) == "a spare another game is writing") {
            held = ::open(spare.c_str(), O_RDONLY | O_CLOEXEC);
            struct flock whole {};
            whole.l_type = F_RDLCK;
            whole.l_whence = SEEK_SET;
            ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &whole), 0);
        }

        GameProcessRun run = runGameProcess(dir, toTheMap + pass + pass, "", 60);
        EXPECT_EQ(run.code, 0) << c.what;
        EXPECT_EQ(run.err, "") << c.what;
        if (held >= 0) ::close(held);
        EXPECT_EQ(fs::symlink_status(spare).type(), c.stays) << c.what;
        EXPECT_EQ(readTextFile(players), "the player's") << c.what;
        if (c.stays == fs::file_type::regular) {
            EXPECT_EQ(readTextFile(spare), "the player's") << c.what;
        }
        run = runGameProcess(dir, toTheMap + "state march.json\n", "--continue");
        EXPECT_EQ(jsonNumber(shot(dir, "march.json"), "month"), 3) << c.what;
    }
}

TEST(Autosave, AnAutosaveThatCannotBeWrittenLetsPlayGoOn) {
    const std::string dir = scratchDir("unwritable");
    // A folder where the file should be: no rename can replace it.
    fs::create_directories(dir + "/save/" + autosaveFileName);
    const GameProcessRun run = runGameProcess(dir, toTheMap + pass + pass + pass + "state april.json\n");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(lines(run.err), 1) << run.err;
    EXPECT_NE(run.err.find("cannot write"), std::string::npos) << run.err;
    EXPECT_EQ(jsonNumber(shot(dir, "april.json"), "month"), 4);
}

}  // namespace
