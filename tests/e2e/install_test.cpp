// SPDX-License-Identifier: GPL-3.0-or-later
// The installed program: the build's install rules into a staging folder, the
// prefix moved elsewhere afterwards, and where the program then looks for its
// data.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/harness.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int code;
    std::string out;
};

Outcome shell(const std::string& command) {
    Outcome run{-1, {}};
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), n);
    const int status = pclose(pipe);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string missingLines(std::initializer_list<const char*> names) {
    std::string lines;
    for (const char* name : names) lines += std::string("Puudub fail ") + name + "\n";
    return lines;
}

const std::string allMissing =
    missingLines({"EGAVGA.BGI", "GOTH.CHR", "SEISUD.VRK", "ANKUR.PCC", "LAEV.PCC", "VEHKL1.PCC", "VEHKL2.PCC",
                  "VEHKL3.PCC", "VEHKL4.PCC", "VEHKL5.PCC", "EESTI1.SPR", "EESTI2.SPR", "MEHED.SPR",
                  "RMEHED.SPR", "LINNUS.SPR"});

// Installed with DESTDIR and the prefix /usr, then the whole prefix moved to
// a folder of another name and depth.
class InstalledPrefix : public ::testing::Test {
protected:
    void SetUp() override {
        root = scratchDir("installed");
        const std::string stage = root + "/stage";
        installRun =
            shell("DESTDIR=" + stage + " " SIRVETU_CMAKE " --install " SIRVETU_BINARY_DIR " --prefix /usr");
        moved = root + "/elsewhere/games/sirvetu";
        fs::create_directories(fs::path(moved).parent_path());
        std::error_code ec;
        fs::rename(stage + "/usr", moved, ec);
        std::ofstream(root + "/title.txt") << "expect-pixel 0 0 6\n";
    }

    // The title drawn needs the font, the driver and the pictures: exit 0
    // and nothing said only when the data were found.
    Outcome play(const std::string& environment, const std::string& arguments = "") {
        return shell("env " + environment + " " + moved + "/bin/sirvetu --headless --script " + root +
                     "/title.txt --save-dir " + scratchDir("save") + " " + arguments);
    }

    std::string root, moved;
    Outcome installRun;
};

TEST_F(InstalledPrefix, TheProgramDataAndDocumentsGoInTheirPlaces) {
    ASSERT_EQ(installRun.code, 0) << installRun.out;
    EXPECT_TRUE(fs::is_regular_file(moved + "/bin/sirvetu"));
    for (const auto& entry : fs::directory_iterator(SIRVETU_DATA_DIR)) {
        const fs::path installed = fs::path(moved) / "share/sirvetu" / entry.path().filename();
        EXPECT_EQ(readTextFile(installed.string()), readTextFile(entry.path().string())) << installed;
    }
    // The fifteen data files and the English catalogue.
    EXPECT_EQ(std::distance(fs::directory_iterator(moved + "/share/sirvetu"), fs::directory_iterator()), 16);
    for (const char* doc : {"README.md", "NOTICE", "fidelity.md"})
        EXPECT_TRUE(fs::is_regular_file(moved + "/share/doc/sirvetu/" + doc)) << doc;
    // The data generator is a build tool.
    EXPECT_FALSE(fs::exists(moved + "/bin/mkdata"));
}

TEST_F(InstalledPrefix, AMovedPrefixStillFindsItsDataAndCopiesTheSavedGames) {
    ASSERT_EQ(installRun.code, 0) << installRun.out;
    const std::string save = scratchDir("save");
    const Outcome run = shell("env -u SIRVETU_DATA " + moved + "/bin/sirvetu --headless --script " + root +
                              "/title.txt --save-dir " + save);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(readTextFile(save + "/SEISUD.VRK"), readTextFile(SIRVETU_DATA_DIR "/SEISUD.VRK"));
}

TEST_F(InstalledPrefix, TheDataFolderIsLookedForInOrder) {
    ASSERT_EQ(installRun.code, 0) << installRun.out;
    // A data folder beside the program that lacks one file, to tell it from
    // the prefix's whole one.
    const std::string beside = scratchDir("beside");
    fs::copy(SIRVETU_DATA_DIR, beside);
    fs::remove(beside + "/LAEV.PCC");
    const std::string none = root + "/no-such-folder";
    const struct {
        const char* what;
        std::string environment, arguments;
        bool besideTheProgram;
        std::string out;
    } cases[] = {
        {"--data before $SIRVETU_DATA", "SIRVETU_DATA=" + none, "--data " SIRVETU_DATA_DIR, false, ""},
        {"$SIRVETU_DATA before the prefix", "SIRVETU_DATA=" + none, "", false,
         "sirvetu: there is no data folder " + none + "\n" + allMissing},
        {"$SIRVETU_DATA before the folder beside", "SIRVETU_DATA=" SIRVETU_DATA_DIR, "", true, ""},
        {"an empty $SIRVETU_DATA is not set", "SIRVETU_DATA=", "", false, ""},
        {"the folder beside before the prefix", "-u SIRVETU_DATA", "", true, missingLines({"LAEV.PCC"})},
    };
    for (const auto& c : cases) {
        std::error_code ec;
        fs::remove_all(moved + "/bin/data", ec);
        if (c.besideTheProgram) fs::copy(beside, moved + "/bin/data");
        const Outcome run = play(c.environment, c.arguments);
        EXPECT_EQ(run.code, 0) << c.what << ": " << run.out;
        EXPECT_EQ(run.out, c.out) << c.what;
    }
    fs::remove_all(moved + "/bin/data");
}

}  // namespace
