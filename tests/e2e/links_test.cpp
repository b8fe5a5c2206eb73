// SPDX-License-Identifier: GPL-3.0-or-later
// Links under the names the game writes itself lead it to write only a file
// of the same kind: a link to anything else costs its target nothing, and no
// message reads the target out.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "options/autosave.h"
#include "options/save_slot.h"
#include "support/harness.h"

namespace fs = std::filesystem;

namespace {

const std::string toTheMap = "key Space\nwait 1000\nkey Space\nwait 1000\n";
const std::string pass = "key Down 4\nkey Enter\n";
// "Valikud", "Salvestamine".
const std::string save = "key Down 5\nkey Enter\nkey Down 2\nkey Enter\n";

// Long enough to pass for six slots by its length alone, and with key =
// value lines a settings reader would take for keys.
std::string secretText(const std::string& whose) {
    std::string text;
    for (int i = 0; i < 60; ++i) text += "SECRET-TOKEN-4711 = " + whose + " line " + std::to_string(i) + "\n";
    return text;
}

struct Planted {
    std::string entry;   // the link the game finds
    std::string target;  // what it leads to
    std::string text;    // what the target holds
};

// Where the links lead: a file of the player's own beside the game's
// folders, or a file in a folder of root's alone, as /etc/shadow is.
enum class Outside { playersFile, rootsFile };
void PrintTo(Outside where, std::ostream* out) {
    *out << (where == Outside::playersFile ? "the player's file" : "a file of root's");
}

std::string targetFolder(const std::string& dir, Outside where) {
    std::string folder = dir + (where == Outside::playersFile ? "/home" : "/root-only");
    fs::create_directories(folder);
    if (where == Outside::rootsFile) {
        EXPECT_EQ(::chown(folder.c_str(), 0, 0), 0);
        EXPECT_EQ(::chmod(folder.c_str(), 0700), 0);
    }
    return folder;
}

Planted plant(const std::string& entry, const std::string& folder, const std::string& name) {
    Planted p{entry, folder + "/" + name, secretText(name)};
    std::ofstream(p.target) << p.text;
    fs::create_directories(fs::path(entry).parent_path());
    fs::create_symlink(p.target, entry);
    return p;
}

class LinkedSaveFiles : public ::testing::TestWithParam<Outside> {};

TEST_P(LinkedSaveFiles, LeadNoWriteIntoAFileOfAnotherKind) {
    const std::string dir = scratchDir("links");
    const std::string folder = targetFolder(dir, GetParam());
    const std::vector<Planted> planted = {
        plant(dir + "/save/SEISUD.VRK", folder, "slots.txt"),
        plant(dir + "/save/" + autosaveFileName, folder, "autosave.txt"),
        plant(dir + "/shots/sirvetu-1.png", folder, "picture.txt"),
    };
    // F12, a month's end, a save, and the end of the run, which keeps the
    // campaign as a closed window does.
    const GameProcessRun run =
        runGameProcess(dir, toTheMap + "key F12\n" + pass + save + "state end.json\n", "", 120);
    EXPECT_EQ(run.code, 0) << run.err;
    for (const Planted& p : planted) {
        EXPECT_EQ(readTextFile(p.target), p.text) << p.entry;
        EXPECT_EQ(run.err.find("SECRET"), std::string::npos) << run.err;
    }
    EXPECT_EQ(jsonNumber(readTextFile(dir + "/shots/end.json"), "month"), 2);
    // The slot file stays the player's link, and the save says why it was
    // refused before any slot was shown.
    EXPECT_TRUE(fs::is_symlink(planted[0].entry));
    EXPECT_NE(run.err.find(planted[0].entry + ": is a link to a file that is no saved-game file\n"),
              std::string::npos)
        << run.err;
    // The autosave and the picture are the game's own files in place of the links.
    ASSERT_FALSE(fs::is_symlink(planted[1].entry));
    const std::string autosave = readTextFile(planted[1].entry);
    ASSERT_EQ(autosave.size(), size_t{saveSlotSize});
    SaveSlot slot{};
    std::copy(autosave.begin(), autosave.end(), slot.begin());
    EXPECT_EQ(autosaveProblem(slot), "");
    ASSERT_FALSE(fs::is_symlink(planted[2].entry));
    EXPECT_EQ(readTextFile(planted[2].entry).substr(1, 3), "PNG");
}

TEST_P(LinkedSaveFiles, AreReadWithoutTheirTextReachingAnyMessage) {
    const std::string dir = scratchDir("links");
    const std::string folder = targetFolder(dir, GetParam());
    const Planted autosave = plant(dir + "/save/" + autosaveFileName, folder, "autosave.txt");
    const GameProcessRun run = runGameProcess(dir, toTheMap + "state first.json\n", "--continue", 120);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.err,
              "sirvetu: " + autosave.entry +
                  " cannot be read: is a link to a file that is no autosave; a new campaign begins\n");
    EXPECT_EQ(readTextFile(autosave.target), autosave.text);
}

INSTANTIATE_TEST_SUITE_P(Targets, LinkedSaveFiles,
                         ::testing::Values(Outside::playersFile, Outside::rootsFile),
                         [](const ::testing::TestParamInfo<Outside>& tested) {
                             return std::string(tested.param == Outside::playersFile ? "PlayersFile"
                                                                                     : "RootsFile");
                         });

}  // namespace
