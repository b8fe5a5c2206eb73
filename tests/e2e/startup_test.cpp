// SPDX-License-Identifier: GPL-3.0-or-later
// The program as a player starts it: the data-file check, damaged driver and
// font files, the command line.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "support/harness.h"

namespace fs = std::filesystem;

namespace {

// Starts the built program as a child process and judges it from outside, by its exit code and the
// text it prints. runProgram hands both back in a ProgramRun, where code -1 means that no normal
// exit was seen. Tests that spoil data files work on a copy from dataCopy, so the generated folder
// stays whole for the others. The codes expected are 0 for a normal end, even after a report of
// missing files, 1 for an unusable data file, 2 for a bad command line or script, 3 for a failed
// pixel expectation and 4 for script lines left over.
struct ProgramRun {
    int code;
    std::string out;
};

// With no display: a run that ends on an error, its output caught here,
// would show its message box there and wait for a click.
ProgramRun runProgram(const std::string& arguments) {
    // The arguments go into a shell command unquoted, so a path with a space or a shell sign in it
    // would be split or reinterpreted. popen catches standard output alone; 2>&1 brings the error
    // messages into the same pipe.
    std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(SIRVETU_PROGRAM) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ProgramRun run{-1, {}};
    // The -1 left in code matches no expected exit code, so a pipe that fails to open fails the
    // test instead of passing as a silent run.
    if (!pipe) return run;
    std::array<char, 4096> buffer;
    // The pipe is read to its end before pclose, since closing it early could kill a program still
    // writing with SIGPIPE. The count n is needed because the buffer has no terminating zero.
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), n);
    int status = pclose(pipe);
    // pclose returns a wait status, not an exit code, and WEXITSTATUS has a meaning only after a
    // normal exit.
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A copy of the generated data folder to spoil.
std::string dataCopy(const std::string& name) {
    // Needs an empty folder from scratchDir on every call: fs::copy without options throws when
    // the target exists, and loops below ask for the same name again and again.
    std::string dir = scratchDir(name);
    for (const auto& entry : fs::directory_iterator(SIRVETU_DATA_DIR))
        fs::copy(entry.path(), fs::path(dir) / entry.path().filename());
    return dir;
}

TEST(Startup, MissingFilesAreListedInOrderAndTheProgramEndsCleanly) {
    std::string data = dataCopy("data");
    std::string save = scratchDir("save");
    // Removed in the opposite order to the expected report, which shows that the order comes from
    // the program's own list.
    fs::remove(fs::path(data) / "LAEV.PCC");
    fs::remove(fs::path(data) / "EGAVGA.BGI");
    // No --headless: a window would open if the check let the program on.
    ProgramRun run = runProgram("--data " + data + " --save-dir " + save);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, "Puudub fail EGAVGA.BGI\nPuudub fail LAEV.PCC\n");
}

TEST(Startup, AWrongDataFolderIsToldBeforeTheMissingFiles) {
    std::string save = scratchDir("save");
    std::string file = scratchDir("data") + "/file";
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // program starts. The scripts below are written the same way.
    std::ofstream(file) << "x";
    std::string listed;
    for (const char* name : {"EGAVGA.BGI", "GOTH.CHR", "SEISUD.VRK", "ANKUR.PCC", "LAEV.PCC", "VEHKL1.PCC",
                             "VEHKL2.PCC", "VEHKL3.PCC", "VEHKL4.PCC", "VEHKL5.PCC", "EESTI1.SPR",
                             "EESTI2.SPR", "MEHED.SPR", "RMEHED.SPR", "LINNUS.SPR"})
        listed += std::string("Puudub fail ") + name + "\n";
    // Two ways to be wrong: the path of an ordinary file, and the same path with an x added, where
    // nothing exists.
    const struct {
        std::string dir, warning;
    } cases[] = {
        {file, "sirvetu: the data folder " + file + " is not a folder\n"},
        {file + "x", "sirvetu: there is no data folder " + file + "x\n"},
    };
    for (const auto& c : cases) {
        ProgramRun run = runProgram("--data " + c.dir + " --save-dir " + save);
        EXPECT_EQ(run.code, 0);
        // An exact comparison, so the warning must come first and once, followed by all fifteen
        // names.
        EXPECT_EQ(run.out, c.warning + listed);
    }
}

TEST(Startup, TheSavedGameFileMayBeInEitherFolder) {
    std::string data = dataCopy("data");
    std::string save = scratchDir("save");
    // Moved and put in lower case at once, so the file must be found in the save folder whatever
    // the case of its name.
    fs::rename(fs::path(data) / "SEISUD.VRK", fs::path(save) / "seisud.vrk");
    // Another file has to be missing so that the run still stops at the check; without --headless
    // it would go on to open a window.
    fs::remove(fs::path(data) / "MEHED.SPR");
    ProgramRun run = runProgram("--data " + data + " --save-dir " + save);
    EXPECT_EQ(run.out, "Puudub fail MEHED.SPR\n");
    fs::remove(fs::path(save) / "seisud.vrk");
    run = runProgram("--data " + data + " --save-dir " + save);
    EXPECT_EQ(run.out, "Puudub fail SEISUD.VRK\nPuudub fail MEHED.SPR\n");
}

TEST(Startup, DamagedDriverOrFontFilesAreNamedAndRefused) {
    // Each content replaces one whole file in a fresh copy, so that file alone can be the cause of
    // the refusal.
    struct Case {
        const char* file;
        std::string content;
    } cases[] = {
        {"EGAVGA.BGI", ""},
        {"EGAVGA.BGI", "display 640 480 16\r\ncolour 0 0 0 0\r\n"},
        {"EGAVGA.BGI", "display 320 200 16\r\n"},
        {"GOTH.CHR", ""},
        {"GOTH.CHR", "garbage that is not a font at all"},
    };
    std::string script = scratchDir("script") + "/s.txt";
    std::ofstream(script) << "key Space\n";
    for (const auto& c : cases) {
        std::string data = dataCopy("data");
        std::string save = scratchDir("save");
        std::ofstream(fs::path(data) / c.file, std::ios::binary | std::ios::trunc) << c.content;
        ProgramRun run =
            runProgram("--headless --script " + script + " --data " + data + " --save-dir " + save);
        EXPECT_EQ(run.code, 1) << c.file;
        // Only the file's name is looked for, which leaves the wording of the message free.
        EXPECT_NE(run.out.find(c.file), std::string::npos) << run.out;
    }
    // A GOTH.CHR cut short, whatever its format.
    std::string data = dataCopy("data");
    auto size = fs::file_size(fs::path(data) / "GOTH.CHR");
    fs::resize_file(fs::path(data) / "GOTH.CHR", size / 2);
    ProgramRun run =
        runProgram("--headless --script " + script + " --data " + data + " --save-dir " + scratchDir("save"));
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.out.find("GOTH.CHR"), std::string::npos) << run.out;
}

TEST(Startup, CommandLine) {
    ProgramRun help = runProgram("--help");
    EXPECT_EQ(help.code, 0);
    for (const char* option : {"--window", "--scale", "--data", "--save-dir", "--seed", "--mute",
                               "--headless", "--script", "--shots", "--help", "--version"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    EXPECT_EQ(runProgram("--frobnicate").code, 2);
    EXPECT_EQ(runProgram("--seed x").code, 2);
    // The seed's whole range, on every platform's width of long.
    const std::string seedDir = scratchDir("seed");
    // With an empty script an accepted seed ends at once with code 0, and a refused one gives 2.
    const std::string empty = seedDir + "/empty.txt";
    std::ofstream(empty).close();
    // 4294967295 is 2^32 - 1, the largest seed taken. The next number would still fit a 64-bit
    // long, the last overflows even that, and -1 is one that strtoul would wrap instead of
    // refusing.
    for (const auto& [seed, code] : std::vector<std::pair<const char*, int>>{
             {"0", 0}, {"4294967295", 0}, {"4294967296", 2}, {"-1", 2}, {"99999999999999999999", 2}})
        EXPECT_EQ(runProgram(std::string("--headless --data ") + SIRVETU_DATA_DIR + " --save-dir " + seedDir +
                             " --script " + empty + " --seed " + seed)
                      .code,
                  code)
            << seed;
    EXPECT_EQ(runProgram("--script /nonexistent --headless").code, 2);

    std::string script = scratchDir("script") + "/bad.txt";
    // The first line is valid and the second is not, so the message must carry :2: as its line
    // number.
    std::ofstream(script) << "key Enter\nflap\n";
    ProgramRun bad = runProgram("--headless --script " + script);
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.out.find(":2:"), std::string::npos) << bad.out;
}

TEST(Startup, AScriptPixelExpectationDecidesTheExitCode) {
    std::string dir = scratchDir("script");
    // The title screen's background is colour 6 once revealed.
    std::ofstream(dir + "/ok.txt") << "expect-pixel 0 0 6\n";
    std::ofstream(dir + "/bad.txt") << "expect-pixel 0 0 2\n";
    // Begins with a space because it is appended straight after the script's path.
    std::string save = " --save-dir " + scratchDir("save");
    EXPECT_EQ(runProgram("--headless --script " + dir + "/ok.txt" + save).code, 0);
    ProgramRun bad = runProgram("--headless --script " + dir + "/bad.txt" + save);
    EXPECT_EQ(bad.code, 3);
    EXPECT_NE(bad.out.find("pixel (0, 0)"), std::string::npos) << bad.out;
}

TEST(Startup, AReadErrorOnADataFileNamesTheFile) {
    std::string script = scratchDir("script") + "/s.txt";
    std::ofstream(script) << "key Space\nwait 1000\nkey Space\n";
    for (const char* file : {"EGAVGA.BGI", "LAEV.PCC"}) {
        std::string data = dataCopy("data");
        // The real file must go first, as create_symlink fails on a name that exists.
        fs::remove(fs::path(data) / file);
        // The kernel answers EIO to a read at the start of this file.
        fs::create_symlink("/proc/self/mem", fs::path(data) / file);
        ProgramRun run = runProgram("--headless --script " + script + " --data " + data + " --save-dir " +
                                    scratchDir("save"));
        EXPECT_EQ(run.code, 1) << file << ": " << run.out;
        EXPECT_NE(run.out.find(file), std::string::npos) << run.out;
    }
}

TEST(Startup, ADamagedPictureIsNamedWhereItIsFirstNeededAndEndsTheRun) {
    std::string script = scratchDir("script") + "/s.txt";
    // The second key and wait take the run past the intro to the map screen; a shorter script
    // would end before EESTI2.SPR is read.
    std::ofstream(script) << "key Space\nwait 1000\nkey Space\nwait 1000\n";
    const struct {
        const char* file;
        // VEHKL3.PCC needs the explicit length 7, or the string would stop at its first zero byte.
        // Its header holds width and height less one: 0x4f gives 80 and 0x34 gives 53. A row of 80
        // pixels at 4 bits is 40 bytes, so 53 rows and the 4 header bytes make the 2124 in the
        // message.
        std::string content;
        const char* message;
    } cases[] = {
        {"MEHED.SPR", "twenty\r\n30\r\n", "sirvetu: MEHED.SPR: the height line is not a number\n"},
        {"VEHKL3.PCC", std::string("\x4f\0\x34\0\1\2\3", 7),
         "sirvetu: VEHKL3.PCC: the picture ends after 7 of 2124 bytes\n"},
        // Read by the map screen, after the intro has loaded everything else.
        {"EESTI2.SPR", "", "sirvetu: EESTI2.SPR: the height line is not a number\n"},
    };
    for (const auto& c : cases) {
        std::string data = dataCopy("data");
        std::ofstream(fs::path(data) / c.file, std::ios::binary | std::ios::trunc) << c.content;
        ProgramRun run = runProgram("--headless --script " + script + " --data " + data + " --save-dir " +
                                    scratchDir("save"));
        EXPECT_EQ(run.code, 1) << c.file;
        EXPECT_EQ(run.out, c.message);
    }
}

TEST(Startup, AFailedFirstCopyIsToldAndTheGamePlaysOn) {
    std::string script = scratchDir("script") + "/s.txt";
    std::ofstream(script) << "key Space\n";
    // A save folder that cannot be made, for root too: a file stands in its path.
    std::string blocked = scratchDir("blocked");
    std::ofstream(blocked + "/file") << "x";
    ProgramRun run = runProgram("--headless --script " + script + " --data " + SIRVETU_DATA_DIR +
                                " --save-dir " + blocked + "/file/save");
    EXPECT_EQ(run.code, 0) << run.out;
    // The text sought stops at the colon, because the reason after it comes from the system and
    // may vary.
    EXPECT_NE(run.out.find(blocked + "/file/save/SEISUD.VRK: the saved-game file could not be made: "),
              std::string::npos)
        << run.out;
}

// A damaged saved-game file in the data folder is not the player's first:
// six new campaigns are, and it is said once.
TEST(Startup, ADamagedInstalledSaveFileIsNotCopied) {
    const std::string script = scratchDir("script") + "/s.txt";
    std::ofstream(script) << "key Space\n";
    // The undamaged file, used both to build the slot 4 case and as the content expected in the
    // save folder.
    std::vector<uint8_t> newGames;
    {
        std::ifstream in(std::string(SIRVETU_DATA_DIR) + "/SEISUD.VRK", std::ios::binary);
        newGames.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const struct {
        const char* what;
        // The slot 4 case changes one byte and keeps the size of 6 * 198 = 1188. Slot 4 starts at
        // 3 * 198 = 594, its month is byte 191 of the slot, so offset 785 becomes 0x0d, month 13.
        // The short case fails on size alone.
        std::string bytes;
        const char* told;
    } cases[] = {
        {"short", std::string(1000, '\0'), " is damaged (1000 bytes, where six slots need 1188)"},
        {"slot 4",
         std::string(newGames.begin(), newGames.begin() + 3 * 198 + 191) + std::string(1, '\x0d') +
             std::string(newGames.begin() + 3 * 198 + 192, newGames.end()),
         " is damaged (slot 4: month 13 is outside 1..12)"},
    };
    for (const auto& c : cases) {
        const std::string data = dataCopy("data");
        std::ofstream(data + "/SEISUD.VRK", std::ios::binary | std::ios::trunc) << c.bytes;
        const std::string save = scratchDir("save");
        // The first start warns and writes a new saved-game file; the second finds that file in
        // the same save folder and must print nothing.
        for (int start = 0; start < 2; ++start) {
            const ProgramRun run =
                runProgram("--headless --script " + script + " --data " + data + " --save-dir " + save);
            EXPECT_EQ(run.code, 0) << run.out;
            EXPECT_EQ(run.out, start == 0 ? "sirvetu: " + data + "/SEISUD.VRK" + c.told +
                                                "; the saved games begin as six new campaigns\n"
                                          : std::string())
                << c.what;
        }
        EXPECT_EQ(readTextFile(save + "/SEISUD.VRK"), std::string(newGames.begin(), newGames.end()))
            << c.what;
    }
}

// What a game killed in the middle of a save left is cleared at the next
// start: only a name of that pattern, of a process gone, left for a while.
TEST(Startup, StaleTemporariesOfDeadGamesAreRemoved) {
    const std::string script = scratchDir("script") + "/s.txt";
    std::ofstream(script) << "key Space\n";
    const std::string save = scratchDir("save");
    const std::string elsewhere = scratchDir("elsewhere");
    std::ofstream(elsewhere + "/mine.vrk") << "x";
    // Makes a saved game whose real file lies in another folder, so temporaries have to be looked
    // for beside the link's target as well.
    fs::create_symlink(elsewhere + "/mine.vrk", save + "/autosave.vrk");
    // A process that has come and gone.
    const pid_t gone = fork();
    // _exit skips the exit handlers and stream buffers that the child inherited from the test.
    if (gone == 0) _exit(0);
    // Without the wait the child would remain a zombie, and its number would still count as a
    // process.
    waitpid(gone, nullptr, 0);
    const std::string dead = std::to_string(gone);
    // The test's own number, sure to be running while the program looks.
    const std::string alive = std::to_string(getpid());
    // Taken from the file clock, the one whose times last_write_time accepts.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // The entries kept each break one part of the pattern: a living process, a last part that is
    // no number, old in place of new, another file's name, or an extra ending.
    const struct {
        std::string path;
        bool stale;
    } cases[] = {
        {save + "/SEISUD.VRK.new." + dead + ".3", true},
        {save + "/SEISUD.VRK.new.9999999999.2", true},       // no process has that number
        {elsewhere + "/mine.vrk.new." + dead + ".1", true},  // beside the link's target
        {save + "/SEISUD.VRK.new." + alive + ".1", false},
        {save + "/SEISUD.VRK.new." + dead + ".x", false},
        {save + "/SEISUD.VRK.old." + dead + ".1", false},
        {save + "/other.vrk.new." + dead + ".1", false},
        {save + "/SEISUD.VRK.new." + dead + ".4.fresh", false},
    };
    for (const auto& c : cases) {
        std::ofstream(c.path) << "half a save";
        // Set after the write, which would otherwise leave the file with the present time.
        fs::last_write_time(c.path, old);
    }
    // Right in name and process, but not backdated, so age alone must save it.
    std::ofstream(save + "/SEISUD.VRK.new." + dead + ".5") << "just written";
    // A link with a matching name: it must stay, and the file it points to must not be touched.
    fs::create_symlink(elsewhere + "/mine.vrk", save + "/SEISUD.VRK.new." + dead + ".6");
    const ProgramRun run =
        runProgram("--headless --script " + script + " --data " + SIRVETU_DATA_DIR + " --save-dir " + save);
    EXPECT_EQ(run.code, 0) << run.out;
    for (const auto& c : cases) EXPECT_EQ(fs::exists(c.path), !c.stale) << c.path;
    EXPECT_TRUE(fs::exists(save + "/SEISUD.VRK.new." + dead + ".5")) << "a save of a moment ago";
    // is_symlink looks at the link itself, where exists would follow it to the target.
    EXPECT_TRUE(fs::is_symlink(save + "/SEISUD.VRK.new." + dead + ".6"));
    EXPECT_EQ(readTextFile(elsewhere + "/mine.vrk"), "x");
}

// The game left through its own menu: the script's last line decides, and a
// line the game never came to is named.
TEST(Startup, AScriptWithLinesLeftWhenTheGameEndsExitsWithFour) {
    const std::string leave =
        "key Space\nwait 1000\nkey Space\nwait 1000\n"
        "key Down 5\nkey Enter\nkey Down 4\nkey Enter\nkey Left\nkey Enter\n";
    const struct {
        const char* name;
        std::string text;
        int code;
        // Null means that nothing at all may be printed; otherwise the text is sought after the
        // script's folder.
        const char* told;
    } cases[] = {
        {"leave.txt", leave, 0, nullptr},
        {"more.txt", leave + "key Space\n", 4, "more.txt:11: the program ended before this line\n"},
    };
    const std::string dir = scratchDir("script");
    for (const auto& c : cases) {
        std::ofstream(dir + "/" + c.name) << c.text;
        ProgramRun run =
            runProgram("--headless --script " + dir + "/" + c.name + " --save-dir " + scratchDir("save"));
        EXPECT_EQ(run.code, c.code) << c.name << ": " << run.out;
        if (c.told)
            EXPECT_NE(run.out.find(dir + "/" + c.told), std::string::npos) << run.out;
        else
            EXPECT_EQ(run.out, "") << c.name;
    }
}

}  // namespace
