// SPDX-License-Identifier: GPL-3.0-or-later
// "Salvestamine" and "Lugemine": the six-slot file, what a slot holds byte by
// byte, and that no damaged file or failed write costs the player anything.
#include "options/saved_games.h"

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "campaign/campaign_fixture.h"
#include "campaign/state_json.h"
#include "host/files.h"
#include "host/testing.h"
#include "program/command_line.h"
#include "program/script.h"
#include "program/shots.h"
#include "program/testing.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Saves and loads through the real windows with scripted keys, and checks the file bytes, the
// campaign as JSON, the screen, the messages and the error stream. begin() starts the campaign
// screen and then lays a chosen file in the save folder; the test damages the file or arms a
// fault, and save() or load() runs until the call returns or the keys run out. queueScript() feeds
// a further run on the same screen. The sound switch, the configured paths, the lock wait and the
// choice of temporary file outlive a single call, so tests that change the last two set them back.
const std::string answerYes = "key Left\nkey Enter\n";

// The list opens on slot 1, so slot k is k - 1 steps down: pickSlot(3) gives "key Down 2" and then
// "key Enter". Slot 1 gets no Down line at all.
std::string pickSlot(int k) {
    return (k > 1 ? "key Down " + std::to_string(k - 1) + "\n" : std::string()) + "key Enter\n";
}

// A file that cannot be opened gives an empty result and no error, so a missing file shows up as a
// size or content mismatch in the caller.
Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const Bytes& bytes) {
    // Truncates first, so a shorter file leaves no tail of a longer one. Opening also follows a
    // symbolic link and would write to its target.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void put16(Bytes& file, size_t at, uint16_t value) {
    // Low byte first: 1210 is 0x04BA and is stored as BA 04. There is no bounds check, so both
    // bytes must already lie inside the file.
    file[at] = static_cast<uint8_t>(value & 0xFF);
    file[at + 1] = static_cast<uint8_t>(value >> 8);
}

// Slot k of a file counted from 1, as the file's layout places it.
// Test names from the name field of a case.
struct {
    // Works for any case type with a name field. GoogleTest needs these names to be unique within
    // a suite and made of letters and digits, hence spellings like "InACounty".
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& tested) const {
        return tested.param.name;
    }
} caseName;

size_t slotStart(int k) {
    // A slot is 198 bytes: 14 county records of 12 bytes and 30 bytes for the rest. Slot 3 starts
    // at 396, and six slots make 1188. k must be at least 1, since the subtraction would otherwise
    // wrap to a huge offset.
    return 198 * static_cast<size_t>(k - 1);
}

// A campaign deep into play: every field away from a new game's value and,
// where it has two bytes, with both of them in use.
CampaignState playedCampaign() {
    CampaignState s{};
    newGame(s);
    for (int c = 1; c <= countyCount; ++c) {
        // A step of 257 changes both bytes from one county to the next: 1257 is 0x04E9 and 1514 is
        // 0x05EA. A record written in the wrong place or with its bytes swapped cannot match.
        s.counties[c].soldiers = static_cast<uint16_t>(1000 + 257 * c);
        s.counties[c].catapults = static_cast<uint16_t>(3 * c);
        s.counties[c].siegeTowers = static_cast<uint16_t>(300 + c);
        s.counties[c].hasFortress = c == 3 || c == 6 || c == 13;
        // Three counties belong to the Order, in step with orderConquered below. Loading recounts
        // the owners, so a different count would not survive the round trip.
        s.counties[c].owner = (c == 2 || c == 7 || c == 11) ? ownerOrder : ownerFree;
    }
    s.armySoldiers = 40000;
    // 258 is 0x0102 and the 513 below is 0x0201, so swapped bytes or swapped fields give a
    // different number.
    s.armyCatapults = 258;
    s.armySiegeTowers = 513;
    s.ships = 65535;
    s.orderSoldiers = 1234;
    s.orderCatapults = 77;
    s.orderSiegeTowers = 0x1234;
    s.year = 1210;
    // Negative, to show that the sign survives being stored in 16 bits.
    s.money = -1234;
    s.raidMarkerX = 300;
    s.raidMarkerY = 0x0201;
    s.armyCounty = 10;
    s.month = 11;
    s.fleetPosition = 12;
    s.voyageCount = 2;
    s.orderConquered = 3;
    s.fortressCount = 7;
    s.armyOnShips = 0;
    // Income and the march count have no place in a slot; the round trip checks that a load leaves
    // them alone.
    s.income = 42;
    s.marchCount = 2;
    return s;
}

class SavedGames : public CampaignScreen {
protected:
    // A headless campaign screen with the installed file in the save folder.
    void begin(const std::string& script, const Bytes& file = installedFile()) {
        start(script);
        // Written after start(), so the test meets exactly these bytes.
        writeBytes(savePath(), file);
    }

    static Bytes installedFile() { return readBytes(SIRVETU_DATA_DIR "/SEISUD.VRK"); }
    static std::string savePath() { return saveDirectory() + "/SEISUD.VRK"; }
    static Bytes savedFile() { return readBytes(savePath()); }
    static std::vector<std::string> saveFolder() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(saveDirectory()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The folder but for the lock file beside the saved games, which every
    // save takes and nothing replaces.
    static std::vector<std::string> savesLeft() {
        std::vector<std::string> names = saveFolder();
        std::erase(names, "SEISUD.VRK.lock");
        return names;
    }

    // Another game's lock on the saved-game file, as the layer takes it.
    static int holdLock(const std::string& file) {
        // On success the caller owns the returned descriptor, and closing it releases the lock.
        // The result is -1 if the file cannot be opened or the lock is already taken.
        const int fd = ::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        // Zeroed so that the range starts at byte 0 and l_pid is 0, which this kind of lock
        // demands.
        struct flock range {};
        range.l_type = F_WRLCK;
        range.l_whence = SEEK_SET;
        range.l_len = 1;
        // An open file description lock belongs to the descriptor's opening and not to the
        // process. It therefore holds off the game code running in this same process, which an
        // ordinary F_SETLK lock would not do.
        if (fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &range) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    std::string json() const { return campaignStateJson(state); }

    // The data folder without the file a new player starts with.
    static void withoutInstalledFile() {
        // Changes the data folder alone and keeps the other options, so the save folder stays
        // where it was.
        PlatformOptions options = platformOptions();
        options.dataDir = scratchDir("bare-data");
        configurePaths(options);
    }

    // True means that the call came back before the keys ran out, not that anything was saved.
    // Success or failure has to be read from the messages and the file. The same goes for load().
    bool save() {
        return runToEnd([&] { saveGame(state); });
    }
    bool load() {
        return runToEnd([&] { loadGame(state); });
    }
};

// --- What a slot holds, byte by byte --------------------------------------

TEST_F(SavedGames, SlotWrittenByTheGameIsTheFileLayout) {
    Bytes file = installedFile();
    ASSERT_EQ(file.size(), 1188u);
    // Reserved bytes that some other version left in slot 3.
    for (int c = 1; c <= countyCount; ++c)
        for (int i = 0; i < 4; ++i)
            file[slotStart(3) + 12 * (c - 1) + 7 + i] = static_cast<uint8_t>(16 * c + i);
    begin(pickSlot(3), file);
    state = playedCampaign();
    soundOn = 0;
    const auto screenBefore = screen();
    ASSERT_TRUE(save());

    // Starts from the whole old file, so the other five slots and the reserved bytes 7 to 10 of
    // each county record are expected to come through unchanged.
    Bytes expected = file;
    const size_t s = slotStart(3);
    for (int c = 1; c <= countyCount; ++c) {
        const size_t r = s + 12 * static_cast<size_t>(c - 1);
        put16(expected, r + 0, static_cast<uint16_t>(1000 + 257 * c));
        put16(expected, r + 2, static_cast<uint16_t>(3 * c));
        put16(expected, r + 4, static_cast<uint16_t>(300 + c));
        expected[r + 6] = c == 3 || c == 6 || c == 13;
        expected[r + 11] = (c == 2 || c == 7 || c == 11);
    }
    // 168 is 12 * 14, the first byte after the county records. Words run from here to byte 189 and
    // single bytes from 190 to 197.
    put16(expected, s + 168, 40000);
    put16(expected, s + 170, 258);
    put16(expected, s + 172, 513);
    put16(expected, s + 174, 65535);
    put16(expected, s + 176, 1234);
    put16(expected, s + 178, 77);
    put16(expected, s + 180, 0x1234);
    put16(expected, s + 182, 1210);
    put16(expected, s + 184, 0xFB2E);  // -1234
    put16(expected, s + 186, 300);
    put16(expected, s + 188, 0x0201);
    expected[s + 190] = 10;
    expected[s + 191] = 11;
    expected[s + 192] = 12;
    expected[s + 193] = 2;
    expected[s + 194] = 3;
    expected[s + 195] = 7;
    expected[s + 196] = 0;
    // The sound switch, turned off above, is the slot's last byte.
    expected[s + 197] = 0;
    const Bytes written = savedFile();
    ASSERT_EQ(written.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(written[i], expected[i]) << "slot " << i / 198 + 1 << ", byte " << i % 198;
    // No message on success, and the window is gone again.
    EXPECT_EQ(findText("Salvestamine ei õnnestunud !"), nullptr);
    EXPECT_EQ(screen(), screenBefore);
}

// The army in each of its three states goes into a slot and comes back.
struct ArmyPlace {
    const char* name;
    uint8_t armyCounty, armyOnShips, fleetPosition;
    uint16_t raidMarkerX, raidMarkerY;
};
void PrintTo(const ArmyPlace& tested, std::ostream* out) {
    *out << tested.name;
}

class SavedGamesRoundTrip : public SavedGames, public ::testing::WithParamInterface<ArmyPlace> {};

TEST_P(SavedGamesRoundTrip, LoadGivesBackWhatWasSavedButIncomeAndMarches) {
    const ArmyPlace& place = GetParam();
    Bytes file = installedFile();
    // 198 + 12 * 5 + 7 = 265, the first of four reserved bytes in the record at index 5. They get
    // recognisable values because the game has no field for them and must carry them over from the
    // old file.
    const size_t reserved = slotStart(2) + 12 * 5 + 7;  // Järvamaa's
    for (int i = 0; i < 4; ++i) file[reserved + i] = static_cast<uint8_t>(0xA0 + i);
    begin(pickSlot(2), file);
    CampaignState saved = playedCampaign();
    saved.armyCounty = place.armyCounty;
    saved.armyOnShips = place.armyOnShips;
    saved.fleetPosition = place.fleetPosition;
    saved.raidMarkerX = place.raidMarkerX;
    saved.raidMarkerY = place.raidMarkerY;
    state = saved;
    soundOn = 0;
    ASSERT_TRUE(save());
    const std::string savedJson = json();
    const Bytes afterSave = savedFile();
    ASSERT_EQ(afterSave.size(), 1188u);
    EXPECT_EQ(afterSave[reserved + 3], 0xA3);

    // The player goes on with a new campaign and then takes the old one back.
    newGame(state);
    // Unlike the 42 and 2 of the saved campaign, so a load that touched either field would show in
    // the JSON.
    state.income = -5;
    state.marchCount = 4;
    soundOn = 1;
    // Loading first asks for a yes and only then shows the list; the saves in this test need the
    // slot keys alone.
    queueScript(answerYes + pickSlot(2));
    ASSERT_TRUE(load());
    CampaignState expected = saved;
    expected.income = -5;
    expected.marchCount = 4;
    EXPECT_EQ(json(), campaignStateJson(expected));
    // The sound was turned on after the save, so the 0 can only have come from the slot.
    EXPECT_EQ(soundOn, 0);
    EXPECT_EQ(savedFile(), afterSave);  // a load never writes
    EXPECT_NE(savedJson, json());       // income and marches were not put back

    // Saved again into the same slot, the file does not change by a byte:
    // every field and the reserved bytes read back as they were.
    queueScript(pickSlot(2));
    state.income = 42;
    state.marchCount = 2;
    ASSERT_TRUE(save());
    EXPECT_EQ(savedFile(), afterSave);
}

INSTANTIATE_TEST_SUITE_P(Army, SavedGamesRoundTrip,
                         ::testing::Values(ArmyPlace{"InACounty", 10, 0, 12, 300, 0x0201},
                                           ArmyPlace{"OnAForeignShore", 16, 0, 16, 66, 344},
                                           ArmyPlace{"Aboard", 3, 1, 3, 300, 0x0201}),
                         caseName);

TEST_F(SavedGames, LoadedCampaignIsOnTheScreen) {
    Bytes file = installedFile();
    file[slotStart(4) + 191] = 8;  // august
    put16(file, slotStart(4) + 182, 1207);
    put16(file, slotStart(4) + 168, 555);
    begin(answerYes + pickSlot(4), file);
    ASSERT_TRUE(load());
    EXPECT_EQ(state.month, 8);
    EXPECT_EQ(state.armySoldiers, 555);
    const auto year = textsAt(580, 320);
    const auto month = textsAt(580, 340);
    ASSERT_FALSE(year.empty());
    ASSERT_FALSE(month.empty());
    // The last drawing at this spot is the one the player sees.
    EXPECT_EQ(year.back().text, "1207");
    EXPECT_EQ(month.back().text, cp437("august"));
}

// --- The slot list --------------------------------------------------------

struct Opening {
    const char* name;
    std::string keys;  // what it takes to reach the list
    const char* title;
    // A plain function pointer, so one test body can run either window.
    void (*run)(CampaignState&);
};
void PrintTo(const Opening& tested, std::ostream* out) {
    *out << tested.name;
}

class SavedGamesList : public SavedGames, public ::testing::WithParamInterface<Opening> {};

TEST_P(SavedGamesList, ShowsTheDatesAndOpensOnSlotOne) {
    Bytes file = installedFile();
    file[slotStart(2) + 191] = 12;
    put16(file, slotStart(2) + 182, 1209);
    // Months 13 and 0 cannot be named, and the list shows "?" with the year as stored. Listing
    // does not refuse such a slot; choosing it for a load does.
    file[slotStart(3) + 191] = 13;
    put16(file, slotStart(3) + 182, 1207);
    file[slotStart(5) + 191] = 0;
    put16(file, slotStart(5) + 182, 65535);
    begin(GetParam().keys, file);
    state.month = 5;
    state.year = 1206;
    EXPECT_FALSE(runToEnd([&] { GetParam().run(state); }));  // still waiting in the list

    EXPECT_TRUE(
        drawnAs(GetParam().title, {.x = 270, .y = 130, .colour = 15, .size = 2, .horiz = CenterText}));
    const char* labels[6] = {"jaanuar 1205", "detsember 1209", "? 1207",
                             "jaanuar 1205", "? 65535",        "jaanuar 1205"};
    for (int k = 1; k <= 6; ++k) {
        // Rows are 20 pixels apart, from 160 for slot 1 to 260 for slot 6.
        const auto drawn = textsAt(270, 140 + 20 * k);
        ASSERT_FALSE(drawn.empty()) << "slot " << k;
        // Every label is first drawn in colour 1, and the chosen one again in colour 14. The first
        // drawing therefore checks the text, and the last one the highlight.
        EXPECT_EQ(drawn.front().text, cp437(labels[k - 1])) << "slot " << k;
        EXPECT_EQ(drawn.front().colour, 1);
        EXPECT_EQ(drawn.front().horiz, CenterText);
        // Only the first slot is highlighted.
        EXPECT_EQ(drawn.back().colour, k == 1 ? 14 : 1) << "slot " << k;
    }
    EXPECT_GT(countColour(203, 160, 210, 270, 3), 800);  // the window is open
}

// Gives saveGame the signature that the case tables store, as runLoad does for loadGame.
void runSave(CampaignState& s) {
    saveGame(s);
}
void runLoad(CampaignState& s) {
    loadGame(s);
}

INSTANTIATE_TEST_SUITE_P(Window, SavedGamesList,
                         ::testing::Values(Opening{"Save", "", "Salvestamine", runSave},
                                           Opening{"Load", answerYes, "Lugemine", runLoad}),
                         caseName);

TEST_F(SavedGames, SaveWindowShowsTheRunningDate) {
    begin("");
    state.month = 5;
    state.year = 1206;
    EXPECT_FALSE(save());
    const auto date = textsAt(270, 290);
    // One drawing, so moving the highlight has no part in this line.
    ASSERT_EQ(date.size(), 1u);
    EXPECT_EQ(date[0].text, cp437("mai 1206"));
    EXPECT_EQ(date[0].colour, 15);
    EXPECT_EQ(date[0].size, 1);
    EXPECT_EQ(date[0].horiz, CenterText);
}

// Pictures for a person to judge. Run with --gtest_also_run_disabled_tests;
// the file goes to $SLOT_SHOTS_DIR.
TEST_F(SavedGames, DISABLED_Screenshot) {
    const char* dir = std::getenv("SLOT_SHOTS_DIR");
    const std::string folder = dir ? dir : scratchDir("slot-shots");
    Bytes file = installedFile();
    file[slotStart(2) + 191] = 9;
    put16(file, slotStart(2) + 182, 1208);
    file[slotStart(3) + 191] = 12;
    put16(file, slotStart(3) + 182, 1211);
    begin("key Down\n", file);
    paintMap();
    showMoney(state);
    showArmy(state);
    // The script stops inside the list, so the picture is taken with the window still open and
    // slot 2 lit.
    EXPECT_FALSE(save());
    ASSERT_TRUE(writeScreenshot(folder + "/slots.png"));
}

// --- Leaving without a change ---------------------------------------------

struct Leaving {
    const char* name;
    std::string keys;
    // Removes the saved file and also hides the installed one. With just the first gone, a save
    // would build a new file from the installed copy and no message would appear.
    bool removeFile;
    const char* message;  // nullptr: none
    void (*run)(CampaignState&);
};
void PrintTo(const Leaving& tested, std::ostream* out) {
    *out << tested.name;
}

class SavedGamesUnchanged : public SavedGames, public ::testing::WithParamInterface<Leaving> {};

TEST_P(SavedGamesUnchanged, CampaignScreenAndFileStayAsTheyWere) {
    const Leaving& leaving = GetParam();
    begin(leaving.keys);
    if (leaving.removeFile) {
        fs::remove(savePath());
        withoutInstalledFile();
    }
    state = playedCampaign();
    paintMap();
    soundOn = 0;
    const std::string before = json();
    const auto screenBefore = screen();
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(runToEnd([&] { leaving.run(state); }));
    const std::string said = ::testing::internal::GetCapturedStderr();
    // The error stream must stay silent unless a message is expected, and then hold exactly this
    // one line.
    EXPECT_EQ(said, leaving.message ? savePath() + ": No such file or directory\n" : "");
    EXPECT_EQ(json(), before);
    EXPECT_EQ(screen(), screenBefore);
    if (leaving.removeFile) {
        // Looks at the whole folder, lock file included: an attempt without any file must not
        // leave even a lock behind.
        EXPECT_TRUE(saveFolder().empty());
    } else {
        EXPECT_EQ(savedFile(), installedFile());
    }
    for (const char* m : {"Ketast pole sees !", "Fail on vigane !", "Seis on vigane !"}) {
        // Each of the three messages is checked both ways, so a wrong or additional message fails
        // as well as a missing one.
        const bool wanted = leaving.message && std::string(m) == leaving.message;
        EXPECT_EQ(findText(m) != nullptr, wanted) << m;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SavedGamesUnchanged,
    ::testing::Values(Leaving{"SaveCancelled", "key Down\nkey Esc\n", false, nullptr, runSave},
                      Leaving{"LoadCancelled", answerYes + "key Down\nkey Esc\n", false, nullptr, runLoad},
                      Leaving{"LoadNotConfirmed", "key Enter\n", false, nullptr, runLoad},
                      Leaving{"SaveWithoutFile", "", true, "Ketast pole sees !", runSave},
                      Leaving{"LoadWithoutFile", answerYes, true, "Ketast pole sees !", runLoad},
                      // Not a word about the disk when the player says no: the file is not touched.
                      Leaving{"LoadNotConfirmedWithoutFile", "key Enter\n", true, nullptr, runLoad}),
    caseName);

TEST_F(SavedGames, LoadingAsksBeforeItOpensTheWindow) {
    begin("key Enter\n");
    ASSERT_TRUE(load());
    // The bare Enter answers no, so the question appears and the window's title never does.
    EXPECT_NE(findText("Kas oled kindel ?"), nullptr);
    EXPECT_EQ(findText("Lugemine"), nullptr);
}

TEST_F(SavedGames, SavingDoesNotAsk) {
    begin(pickSlot(1));
    ASSERT_TRUE(save());
    EXPECT_EQ(findText("Kas oled kindel ?"), nullptr);
}

// --- Failed writes ---------------------------------------------------------

// The save folder refuses new files even to root: the file system checks
// the plain user's rights while this lives.
struct AsPlainUser {
    AsPlainUser() {
        // setfsuid changes the identity used for file access alone and drops root's power to
        // override permissions, while the effective user stays root. That is why the way back is
        // open. A run that is not root needs no change.
        if (geteuid() == 0) setfsuid(65534);
    }
    ~AsPlainUser() {
        // geteuid() is not affected by setfsuid, so this still recognises a process that started
        // as root.
        if (geteuid() == 0) setfsuid(0);
    }
};

// The plain user has to reach the folder before its own rights are asked, and
// a checkout may lie where only root can enter (under /root, mode 700): the
// save folder moves, with its file, to a fresh folder under /tmp.
std::string movedSaveFolder;

void moveSaveFolderWhereAnyoneCanEnter() {
    // mkdtemp replaces the six X's in this very string, so it must be writable and afterwards
    // holds the real folder name.
    std::string dir = "/tmp/sirvetu-save-XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    // Noted as soon as the folder exists, so TearDown removes it even if a later step fails.
    movedSaveFolder = dir;
    // mkdtemp creates the folder with mode 700. This makes it 755, which lets the plain user enter
    // and read.
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    // Copied before the paths are switched, while saveDirectory() still names the old folder.
    fs::copy_file(saveDirectory() + "/SEISUD.VRK", dir + "/SEISUD.VRK");
    PlatformOptions moved = platformOptions();
    moved.saveDir = dir;
    configurePaths(moved);
}

struct Fault {
    const char* name;
    // Runs after begin(), with the file in place, and still with the test's own rights.
    void (*arrange)();
    bool asPlainUser;
};
void PrintTo(const Fault& tested, std::ostream* out) {
    *out << tested.name;
}

class SavedGamesFailedWrite : public SavedGames, public ::testing::WithParamInterface<Fault> {
protected:
    void TearDown() override {
        // The fixture finishes first and the moved folder goes afterwards. Removal uses an error
        // code, so a failure here does not throw out of the teardown.
        SavedGames::TearDown();
        if (movedSaveFolder.empty()) return;
        std::error_code ec;
        fs::remove_all(movedSaveFolder, ec);
        movedSaveFolder.clear();
    }
};

TEST_P(SavedGamesFailedWrite, OldFileStaysWholeAndThePlayerIsTold) {
    begin(pickSlot(4));
    state = playedCampaign();
    const std::string before = json();
    GetParam().arrange();
    bool returned = false;
    {
        // Rights are dropped for the save alone. Leaving the block destroys the guard, so the
        // permission change and the file checks that follow run with the original rights again.
        std::optional<AsPlainUser> plain;
        if (GetParam().asPlainUser) plain.emplace();
        returned = save();
    }
    // Gives the owner write access back before the first ASSERT, so the folder can be cleaned up
    // even when the test fails.
    fs::permissions(saveDirectory(), fs::perms::owner_all, fs::perm_options::add);
    ASSERT_TRUE(returned);
    EXPECT_EQ(savedFile(), installedFile());
    EXPECT_EQ(savesLeft(), std::vector<std::string>{"SEISUD.VRK"});
    EXPECT_NE(findText("Salvestamine ei õnnestunud !"), nullptr);
    EXPECT_EQ(json(), before);
}

// The first fault stops the write after 600 of 1188 bytes. The second takes the write bits from
// the moved folder, 755 becoming 555, so that nothing can be created in it.
INSTANTIATE_TEST_SUITE_P(Faults, SavedGamesFailedWrite,
                         ::testing::Values(Fault{"DiskFullHalfway", [] { failNextSaveWriteAfter(600); },
                                                 false},
                                           Fault{"ReadOnlyFolder",
                                                 [] {
                                                     moveSaveFolderWhereAnyoneCanEnter();
                                                     fs::permissions(saveDirectory(),
                                                                     fs::perms::owner_write |
                                                                         fs::perms::group_write |
                                                                         fs::perms::others_write,
                                                                     fs::perm_options::remove);
                                                 },
                                                 true}),
                         caseName);

// --- Files of the wrong length ---------------------------------------------

class SavedGamesShortFile : public SavedGames, public ::testing::WithParamInterface<size_t> {};

TEST_P(SavedGamesShortFile, IsReportedAndNothingChanges) {
    Bytes file = installedFile();
    file.resize(GetParam());
    for (bool loading : {false, true}) {
        begin(loading ? answerYes + pickSlot(1) : pickSlot(1), file);
        // Set again for each direction, after begin() has started a new screen.
        state = playedCampaign();
        const std::string before = json();
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(loading ? load() : save()) << (loading ? "load" : "save");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  savePath() + ": " + std::to_string(GetParam()) + " bytes, where six slots need 1188\n");
        EXPECT_EQ(json(), before);
        EXPECT_EQ(savedFile(), file);
        EXPECT_NE(findText("Fail on vigane !"), nullptr);
        // Slot 1's label would stand here, so finding no text means that the length was checked
        // before the list was drawn.
        EXPECT_EQ(textsAt(270, 160).size(), 0u) << "no slot list for a short file";
    }
}

// An empty file, one byte short of the first slot, and one byte short of all six.
INSTANTIATE_TEST_SUITE_P(Lengths, SavedGamesShortFile, ::testing::Values(0u, 197u, 1187u));

TEST_F(SavedGames, LongerFileLoadsAndSavingCutsItToSixSlots) {
    Bytes file = installedFile();
    file[slotStart(6) + 191] = 7;
    // The first 1188 bytes stay as they were, and the added tail has a value that would be noticed
    // if it were taken for slot data.
    file.resize(5000, 0xEE);
    begin(answerYes + pickSlot(6), file);
    ASSERT_TRUE(load());
    EXPECT_EQ(state.month, 7);
    EXPECT_EQ(findText("Fail on vigane !"), nullptr);

    queueScript(pickSlot(1));
    state.month = 3;
    ASSERT_TRUE(save());
    const Bytes written = savedFile();
    ASSERT_EQ(written.size(), 1188u);
    EXPECT_EQ(written[slotStart(1) + 191], 3);
    // Compares bytes 198 to 1187, the five slots that were not chosen; the 0xEE tail is gone by
    // now.
    EXPECT_TRUE(std::equal(written.begin() + 198, written.end(), file.begin() + 198));
}

// --- Slots that play cannot make ---------------------------------------------

struct BadValue {
    const char* name;
    size_t offset;  // in the slot
    uint16_t value;
    const char* why;  // what the error stream says after "SEISUD.VRK slot 2: "
    // False writes one byte and true writes two, low byte first. Year cases need true, because
    // 1204 does not fit in one byte.
    bool word = false;
};
void PrintTo(const BadValue& tested, std::ostream* out) {
    *out << tested.name;
}

class SavedGamesBadSlot : public SavedGames, public ::testing::WithParamInterface<BadValue> {};

TEST_P(SavedGamesBadSlot, IsRefusedAndNothingChanges) {
    const BadValue& bad = GetParam();
    Bytes file = installedFile();
    if (bad.word) {
        put16(file, slotStart(2) + bad.offset, bad.value);
    } else {
        file[slotStart(2) + bad.offset] = static_cast<uint8_t>(bad.value);
    }
    begin(answerYes + pickSlot(2), file);
    state = playedCampaign();
    paintMap();
    soundOn = 0;
    const std::string before = json();
    // Taken along with the JSON because a refusal has to come before anything is applied: state,
    // sound and picture must all be as they were.
    const auto screenBefore = screen();
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(load());
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(json(), before);
    EXPECT_EQ(soundOn, 0);
    EXPECT_EQ(screen(), screenBefore);
    EXPECT_NE(findText("Seis on vigane !"), nullptr);
    EXPECT_EQ(said, savePath() + " slot 2: " + bad.why + "\n");
}

// Offsets below 168 are a record index times 12 plus the field: 12 * 4 + 6 = 54 is the fortress
// flag of the fifth county, and 12 * 13 + 11 = 167 the owner of the last. Most numbers sit just
// outside an allowed range. Others are in range but impossible, such as a fleet at 5, which has no
// coast.
INSTANTIATE_TEST_SUITE_P(
    Fields, SavedGamesBadSlot,
    ::testing::Values(BadValue{"FortressFlag", 12 * 4 + 6, 2, "Järvamaa's fortress flag 2 is not 0 or 1"},
                      // Nurmekund has no place for a fortress: its marker would stand in the map's corner.
                      BadValue{"FortressWithoutASite", 12 * 7 + 6, 1,
                               "Nurmekund has a fortress but no place for one"},
                      BadValue{"Owner", 12 * 13 + 11, 2, "Ugandi's owner 2 is not 0 or 1"},
                      BadValue{"ArmyNowhere", 190, 0, "the army's place 0 is outside 1..17"},
                      BadValue{"ArmyPastTheShores", 190, 18, "the army's place 18 is outside 1..17"},
                      BadValue{"MonthZero", 191, 0, "month 0 is outside 1..12"},
                      BadValue{"MonthThirteen", 191, 13, "month 13 is outside 1..12"},
                      BadValue{"YearBeforeTheCampaign", 182, 1204, "year 1204 is outside 1205..9999", true},
                      BadValue{"YearOfFiveDigits", 182, 10000, "year 10000 is outside 1205..9999", true},
                      // It would wrap to 0 in the next January, and the Order never attack again.
                      BadValue{"YearAboutToWrap", 182, 65535, "year 65535 is outside 1205..9999", true},
                      BadValue{"FleetNowhere", 192, 0, "the fleet's place 0 is outside 1..17"},
                      BadValue{"FleetPastTheShores", 192, 18, "the fleet's place 18 is outside 1..17"},
                      BadValue{"FleetOnDryLand", 192, 5, "the fleet lies at 5, which has no coast"},
                      BadValue{"FourVoyages", 193, 4, "the voyage count 4 is outside 0..3"},
                      BadValue{"AboardFlag", 196, 2, "the aboard flag 2 is not 0 or 1"},
                      BadValue{"SoundFlag", 197, 255, "the sound flag 255 is not 0 or 1"}),
    caseName);

TEST_F(SavedGames, ArmyOnAForeignShoreNeedsItsMarkerOnTheScreen) {
    // 10 and 630 are the outermost columns accepted, and 9 and 631 the first ones refused on
    // either side.
    for (uint16_t x : {uint16_t{9}, uint16_t{631}, uint16_t{10}, uint16_t{630}}) {
        Bytes file = installedFile();
        file[slotStart(1) + 190] = 15;
        put16(file, slotStart(1) + 186, x);
        put16(file, slotStart(1) + 188, 194);
        begin(answerYes + pickSlot(1), file);
        const bool fits = x == 10 || x == 630;
        ASSERT_TRUE(load());
        // A refused load leaves the army in county 13, where the new campaign put it.
        EXPECT_EQ(state.armyCounty, fits ? 15 : 13) << x;
        EXPECT_EQ(findText("Seis on vigane !") == nullptr, fits) << x;
    }
}

TEST_F(SavedGames, LoadPutsRightWhatPlayCanLeaveAskew) {
    Bytes file = installedFile();
    const size_t s = slotStart(5);
    file[s + 12 * 0 + 11] = 1;  // Saaremaa and Revala fallen ...
    file[s + 12 * 2 + 11] = 1;
    file[s + 194] = 9;  // ... but nine counted
    file[s + 196] = 1;  // aboard at Läänemaa's coast, the army counted in Ugandi
    file[s + 192] = 2;
    file[s + 190] = 14;
    begin(answerYes + pickSlot(5), file);
    ASSERT_TRUE(load());
    EXPECT_EQ(findText("Seis on vigane !"), nullptr);
    // Recounted from the two owner bytes; the stored 9 is ignored.
    EXPECT_EQ(state.orderConquered, 2);
    EXPECT_EQ(state.armyOnShips, 1);
    EXPECT_EQ(state.fleetPosition, 2);
    // An army aboard is wherever its fleet lies, so the stored 14 gives way to the fleet's 2.
    EXPECT_EQ(state.armyCounty, 2);
}

TEST_F(SavedGames, YearsAtTheEdgesOfTheRangeLoad) {
    // Both ends of the range are allowed; the refused cases 1204 and 10000 are their neighbours
    // outside it.
    for (uint16_t year : {uint16_t{1205}, uint16_t{9999}}) {
        Bytes file = installedFile();
        put16(file, slotStart(3) + 182, year);
        begin(answerYes + pickSlot(3), file);
        ASSERT_TRUE(load());
        EXPECT_EQ(state.year, year);
        EXPECT_EQ(findText("Seis on vigane !"), nullptr) << year;
    }
}

// --- Files that are not what they seem ----------------------------------------

// What the player is shown and what the error stream says, for one window.
struct Heard {
    bool returned;
    std::string stderrText;
};

class SavedGamesFaults : public SavedGames {
protected:
    Heard run(bool loading) {
        ::testing::internal::CaptureStderr();
        // The capture is closed right after the call, since GoogleTest allows one capture of the
        // stream at a time.
        const bool returned = loading ? load() : save();
        return {returned, ::testing::internal::GetCapturedStderr()};
    }
    static std::string text(const std::string& path) { return readTextFile(path); }
};

class SavedGamesTemporaries : public SavedGamesFaults, public ::testing::WithParamInterface<bool> {
protected:
    void TearDown() override {
        // The setting outlasts a test, so it goes back to true for whichever test runs next.
        useUnnamedTemporaries(true);
        SavedGamesFaults::TearDown();
    }
};

TEST_P(SavedGamesTemporaries, ALinkAtATemporaryNameIsNeverFollowed) {
    useUnnamedTemporaries(GetParam());
    const std::string victim = scratchDir("victim") + "/precious.txt";
    // The unnamed stream closes at the end of this statement, so the text is in the file before
    // any link points to it.
    std::ofstream(victim) << "keep me";
    begin(pickSlot(2));
    // The old fixed name, and the names this process would try first.
    fs::create_symlink(victim, savePath() + ".new");
    // Blocks the names ending in this process's number and 1 to 50. A save that opened one of them
    // without insisting on a new file would write through the link into the victim.
    for (int n = 1; n <= 50; ++n)
        fs::create_symlink(victim, savePath() + ".new." + std::to_string(getpid()) + "." + std::to_string(n));
    state = playedCampaign();
    ASSERT_TRUE(save());
    EXPECT_EQ(findText("Salvestamine ei õnnestunud !"), nullptr);
    EXPECT_EQ(text(victim), "keep me");
    // Byte 191 is the month, and 11 is the played campaign's, so the save did go through despite
    // the links.
    EXPECT_EQ(savedFile()[slotStart(2) + 191], 11);
    // Every planted link is still a link; no file of the save's own is left behind.
    int links = 0;
    for (const std::string& name : saveFolder()) {
        if (name == "SEISUD.VRK" || name == "SEISUD.VRK.lock") continue;
        EXPECT_TRUE(fs::is_symlink(saveDirectory() + "/" + name)) << name;
        ++links;
    }
    // One fixed name and fifty numbered ones, all still in place.
    EXPECT_EQ(links, 51);
}

TEST_P(SavedGamesTemporaries, AFailedWriteLeavesNothingBehind) {
    useUnnamedTemporaries(GetParam());
    begin(pickSlot(2));
    state = playedCampaign();
    // Stops after 100 of the 1188 bytes, when the temporary file already has content.
    failNextSaveWriteAfter(100);
    ASSERT_TRUE(save());
    EXPECT_NE(findText("Salvestamine ei õnnestunud !"), nullptr);
    EXPECT_EQ(savedFile(), installedFile());
    EXPECT_EQ(savesLeft(), std::vector<std::string>{"SEISUD.VRK"});
}

INSTANTIATE_TEST_SUITE_P(Kinds, SavedGamesTemporaries, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& tested) {
                             return std::string(tested.param ? "Unnamed" : "Named");
                         });

TEST_F(SavedGamesFaults, ASavedGameFileThatIsALinkIsWrittenThroughAndStaysALink) {
    const std::string elsewhere = scratchDir("synced") + "/my-saves.vrk";
    begin(pickSlot(5));
    // The real file moves to another folder and a link takes its place, the way a synced folder
    // may be set up.
    fs::rename(savePath(), elsewhere);
    fs::create_symlink(elsewhere, savePath());
    state = playedCampaign();
    ASSERT_TRUE(save());
    EXPECT_EQ(findText("Salvestamine ei õnnestunud !"), nullptr);
    EXPECT_TRUE(fs::is_symlink(savePath()));
    EXPECT_EQ(fs::read_symlink(savePath()), elsewhere);
    const Bytes written = readBytes(elsewhere);
    ASSERT_EQ(written.size(), 1188u);
    EXPECT_EQ(written[slotStart(5) + 191], 11);
    // Nothing of the save is left in either folder; the lock is beside the
    // file that holds the bytes.
    EXPECT_EQ(saveFolder(), std::vector<std::string>{"SEISUD.VRK"});
    EXPECT_TRUE(fs::is_regular_file(elsewhere + ".lock"));
    // The two entries are the saved games and their lock; a forgotten temporary file would make
    // three.
    EXPECT_EQ(
        std::distance(fs::directory_iterator(fs::path(elsewhere).parent_path()), fs::directory_iterator()),
        2);
}

struct OddFile {
    const char* name;
    void (*make)(const std::string& path);
    // What the error stream is expected to say after the path.
    const char* kind;
};
void PrintTo(const OddFile& tested, std::ostream* out) {
    *out << tested.name;
}

class SavedGamesOddFile : public SavedGamesFaults, public ::testing::WithParamInterface<OddFile> {};

// A FIFO would hang a read for ever and a device would be read without end
// (or set going); neither is opened.
TEST_P(SavedGamesOddFile, IsRefusedUnreadAndLeftInPlace) {
    for (bool loading : {false, true}) {
        begin(loading ? answerYes + pickSlot(1) : pickSlot(1));
        fs::remove(savePath());
        GetParam().make(savePath());
        // symlink_status looks at the link itself, so a link replaced by an ordinary file would be
        // noticed.
        const auto typeBefore = fs::symlink_status(savePath()).type();
        state = playedCampaign();
        const std::string before = json();
        const Heard heard = run(loading);
        ASSERT_TRUE(heard.returned);
        EXPECT_EQ(json(), before);
        EXPECT_NE(findText("Fail on vigane !"), nullptr);
        EXPECT_EQ(heard.stderrText, savePath() + ": " + GetParam().kind + "\n");
        EXPECT_EQ(fs::symlink_status(savePath()).type(), typeBefore);
        EXPECT_EQ(savesLeft(), std::vector<std::string>{"SEISUD.VRK"});
    }
}

// The link case is judged by its target: the path is a link, but the report calls it a device.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SavedGamesOddFile,
    ::testing::Values(
        OddFile{"Folder", [](const std::string& p) { fs::create_directory(p); }, "is a folder"},
        OddFile{"Fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, "is a FIFO"},
        OddFile{"LinkToADevice", [](const std::string& p) { fs::create_symlink("/dev/zero", p); },
                "is a device"}),
    caseName);

struct ReadFault {
    const char* name;
    void (*arrange)(const std::string& savePath);
};
void PrintTo(const ReadFault& tested, std::ostream* out) {
    *out << tested.name;
}

class SavedGamesReadFault : public SavedGamesFaults, public ::testing::WithParamInterface<ReadFault> {};

TEST_P(SavedGamesReadFault, IsReportedAndPlayGoesOn) {
    for (bool loading : {false, true}) {
        begin(loading ? answerYes : "");  // no slot list opens
        GetParam().arrange(savePath());
        state = playedCampaign();
        const std::string before = json();
        const Heard heard = run(loading);
        ASSERT_TRUE(heard.returned) << (loading ? "load" : "save");
        EXPECT_EQ(json(), before);
        EXPECT_NE(findText("Ketast pole sees !"), nullptr);
        EXPECT_EQ(heard.stderrText, savePath() + ": Input/output error\n");
        // The game is still there to play: the options menu's next visit works.
        queueScript(answerYes + pickSlot(1));
        // The link has to go first, because writeBytes would follow it and write into
        // /proc/self/mem.
        if (fs::is_symlink(savePath())) fs::remove(savePath());
        writeBytes(savePath(), installedFile());
        ASSERT_TRUE(load());
        // The installed slot's year; the played campaign stood at 1210, so this load really took
        // effect.
        EXPECT_EQ(state.year, 1205);
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, SavedGamesReadFault,
                         ::testing::Values(ReadFault{"Injected",
                                                     [](const std::string&) { failNextSaveReadWith(EIO); }},
                                           // The kernel answers EIO to a read at the start of this file.
                                           ReadFault{"ProcSelfMem",
                                                     [](const std::string& p) {
                                                         fs::remove(p);
                                                         fs::create_symlink("/proc/self/mem", p);
                                                     }}),
                         caseName);

TEST_F(SavedGamesFaults, AWriteErrorIsReportedWithTheSlotAndTheOldFileStays) {
    begin(pickSlot(3));
    state = playedCampaign();
    failNextSaveWriteWith(EIO);
    const Heard heard = run(false);
    ASSERT_TRUE(heard.returned);
    EXPECT_NE(findText("Salvestamine ei õnnestunud !"), nullptr);
    // The line names the slot, then month and year of the campaign that was not saved, then the
    // system's own words for EIO.
    EXPECT_EQ(heard.stderrText, savePath() + " slot 3: 11/1210 not saved: Input/output error\n");
    EXPECT_EQ(savedFile(), installedFile());
    EXPECT_EQ(savesLeft(), std::vector<std::string>{"SEISUD.VRK"});
}

TEST_F(SavedGamesFaults, AHugeFileIsReadOnlyAsFarAsTheSixSlots) {
    Bytes file = installedFile();
    file[slotStart(6) + 191] = 9;
    begin(answerYes + pickSlot(6), file);
    // 2 GiB. The 64-bit type matters, since the shift would overflow a 32-bit int.
    fs::resize_file(savePath(), uint64_t{2} << 30);  // sparse: costs no disk
    const uint64_t readBefore = saveBytesRead();
    ASSERT_TRUE(load());
    EXPECT_EQ(state.month, 9);
    EXPECT_EQ(saveBytesRead() - readBefore, 1188u);

    // Saving reads the slots again under the lock, and cuts the file.
    queueScript(pickSlot(1));
    ASSERT_TRUE(save());
    // The load read 1188 bytes once and the save twice, for its list and again under the lock,
    // which makes 3564 in all.
    EXPECT_EQ(saveBytesRead() - readBefore, 3 * 1188u);
    EXPECT_EQ(fs::file_size(savePath()), 1188u);
    EXPECT_EQ(savedFile()[slotStart(6) + 191], 9);
}

TEST_F(SavedGamesFaults, ASaveFileHeldByAnotherGameIsWaitedForAndThenRefused) {
    for (bool loading : {false, true}) {
        begin(loading ? answerYes + pickSlot(2) : pickSlot(2));
        const int other = holdLock(savePath());
        ASSERT_GE(other, 0);
        // Cuts the wait to 50 ms, a figure that comes back in the expected error line.
        setSaveLockWait(50);
        state = playedCampaign();
        const std::string before = json();
        const Heard heard = run(loading);
        ::close(other);
        // Put back before the first ASSERT on the outcome, so a failure cannot leave the short
        // wait to later tests.
        setSaveLockWait(3000);
        ASSERT_TRUE(heard.returned);
        EXPECT_EQ(json(), before);
        EXPECT_NE(findText("Ketast pole sees !"), nullptr);
        EXPECT_EQ(heard.stderrText, savePath() + ": another game held it for 50 ms\n");
        EXPECT_EQ(savedFile(), installedFile());
    }
}

TEST_F(SavedGamesFaults, ASaveWhileAnotherGameSavedKeepsItsSlot) {
    // The list shows what the file held when it opened; another game saves
    // slot 1 before this one chooses slot 4.
    Bytes other = installedFile();
    other[slotStart(1) + 191] = 6;
    // Leaves slot 4 lit without choosing it. The list is open when these keys run out, and the
    // refill below then steps in.
    begin("key Down 3\n");
    bool saved = false;
    setScriptRefill([&] {
        // The refill is asked again whenever the keys run out, so the flag keeps the other game's
        // save to a single time.
        if (saved) return std::string();
        saved = true;
        // The write succeeds while the list is waiting, so an open list does not hold the file's
        // lock.
        EXPECT_TRUE(writeSaveFile("SEISUD.VRK", other));
        return std::string("key Enter\n");
    });
    state = playedCampaign();
    const bool returned = save();
    // The callback refers to locals of this test and must be removed before any ASSERT can return.
    setScriptRefill(nullptr);
    ASSERT_TRUE(returned);
    ASSERT_TRUE(saved);
    const Bytes written = savedFile();
    // The 6 survives because saving reads the file again under the lock and replaces just its own
    // slot, instead of writing back what the list had read.
    EXPECT_EQ(written[slotStart(1) + 191], 6);
    EXPECT_EQ(written[slotStart(4) + 191], 11);
}

TEST_F(SavedGamesFaults, WithoutAFileTheFirstSaveMakesItFromTheInstalledOne) {
    begin(pickSlot(3));
    // Only the player's file goes; the installed one stays in the data folder as the source of the
    // new file.
    fs::remove(savePath());
    state = playedCampaign();
    const Heard heard = run(false);
    ASSERT_TRUE(heard.returned);
    EXPECT_EQ(heard.stderrText, "");
    EXPECT_EQ(findText("Ketast pole sees !"), nullptr);
    Bytes expected = installedFile();
    // The slot is encoded with the reserved bytes the installed file has in that place, since the
    // new file must keep them too.
    const SaveSlot slot = encodeSlot(state, soundOn, reservedBytes(slotOf(expected, 3)));
    std::copy(slot.begin(), slot.end(), expected.begin() + static_cast<std::ptrdiff_t>(slotStart(3)));
    EXPECT_EQ(savedFile(), expected);
    EXPECT_EQ(saveFolder(), (std::vector<std::string>{"SEISUD.VRK", "SEISUD.VRK.lock"}));
}

}  // namespace
