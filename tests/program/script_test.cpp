// SPDX-License-Identifier: GPL-3.0-or-later
// The headless machine: scripted input handed over as the game asks for it,
// a virtual clock, the key buffer and the mouse driver's rules.
#include "program/script.h"

#include <png.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "host/files.h"
#include "pc/backend.h"
#include "pc/clock.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/mouse.h"
#include "pc/random.h"
#include "pc/screen_image.h"
#include "pc/speaker.h"
#include "pc/testing.h"
#include "pc/trace.h"
#include "program/shots.h"
#include "support/harness.h"
#include "ui/status.h"

namespace {

// Plays short scripts on the headless machine and checks what a game would get from it: key codes,
// mouse state, virtual time, tones, pixels and files. A script moves on when the code looks at the
// keyboard or the mouse, and when it runs out while the code still wants input, ProgramExit is
// thrown with a code: 0 for a script played through, 2 for a file that could not be written, 3 for
// a failed expectation. The machine is shared global state, so every run must be stopped before
// the next test; the fixture does so even after a failed assertion.
class Headless : public ::testing::Test {
protected:
    void TearDown() override { stopHeadless(); }
};

struct MousePoll {
    uint16_t x, y, buttons;
};

MousePoll pollMouse() {
    MousePoll p{};
    mouseDriverRead(p.x, p.y, p.buttons);
    return p;
}

// One click line must be spread over several looks at the mouse. Were press and release handed
// over at the same look, a game that polls would miss the click.
TEST_F(Headless, AClickIsSeenAsAPressAndThenARelease) {
    startHeadless("click 100 200\n");
    std::vector<uint16_t> seen;
    try {
        for (int i = 0; i < 20; ++i) seen.push_back(pollMouse().buttons);
        FAIL() << "the script should have ended";
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.code, 0);
    }
    auto down = std::find(seen.begin(), seen.end(), 1);
    ASSERT_NE(down, seen.end()) << "the press was never seen";
    // The search starts at the press, because looks before it may read 0 as well and would pass
    // for a release.
    EXPECT_NE(std::find(down, seen.end(), 0), seen.end()) << "the release was never seen";
    EXPECT_EQ(mouseX(), 100);
    EXPECT_EQ(mouseY(), 200);
}

TEST_F(Headless, KeysWaitUntilTheBufferIsEmpty) {
    startHeadless("key a\nkey b\nkey Up\n");
    // However often the game polls, a key stays alone in the buffer until read.
    for (int i = 0; i < 10; ++i) keyPressed();
    EXPECT_EQ(keyBufferCount(), 1);
    EXPECT_EQ(readKey(), 'a');
    EXPECT_EQ(readKey(), 'b');
    // Up arrives as two reads, a zero byte and then its scan code 72, while a plain letter takes
    // one.
    EXPECT_EQ(readKey(), 0);
    EXPECT_EQ(readKey(), 72);
    // With the buffer empty and no script left, a blocking read must end the run; otherwise it
    // would wait forever.
    EXPECT_THROW(readKey(), ProgramExit);
}

TEST_F(Headless, TextTypesEveryCharacterAndKeysRepeat) {
    // The 5 is a character of the text, but the 3 after Enter is a repeat count. Enter itself
    // reads as a carriage return.
    startHeadless("text Hi 5\nkey Enter 3\n");
    std::string typed;
    try {
        for (;;) typed += static_cast<char>(readKey());
    } catch (const ProgramExit&) {
    }
    EXPECT_EQ(typed, "Hi 5\r\r\r");
}

TEST_F(Headless, WaitLetsVirtualTimePassBeforeTheNextEvent) {
    startHeadless("key a\nwait 5000\nkey b\n");
    EXPECT_EQ(readKey(), 'a');
    uint64_t t0 = virtualMs();
    EXPECT_EQ(readKey(), 'b');
    EXPECT_GE(virtualMs() - t0, 5000u);
    // Looking at the keyboard moves the virtual clock a little too, so the wait is checked with
    // 100 ms of slack above 5000.
    EXPECT_LT(virtualMs() - t0, 5100u);
}

TEST_F(Headless, TheClockAdvancesOnDelaysAndPolls) {
    startHeadless("");
    uint64_t t0 = virtualMs();
    delay(2500);
    EXPECT_EQ(virtualMs() - t0, 2500u);
    TimeOfDay a = getTime();
    delay(10);
    TimeOfDay b = getTime();
    // Both times become hundredths of a second since midnight, so 1:02:03.04 gives 372304. A delay
    // of 10 ms must then show as a difference of exactly 1.
    int ha = ((a.hour * 60 + a.minute) * 60 + a.second) * 100 + a.hundredths;
    int hb = ((b.hour * 60 + b.minute) * 60 + b.second) * 100 + b.hundredths;
    EXPECT_EQ(hb - ha, 1);
}

TEST_F(Headless, TonesAreLoggedWithTheirLengths) {
    startHeadless("");
    sound(1000);
    delay(25);
    noSound();
    sound(100);
    delay(1);
    noSound();
    // An entry runs from sound to noSound and is measured on the virtual clock, so the lengths can
    // be compared exactly, even the 1 ms one.
    ASSERT_EQ(toneLog().size(), 2u);
    EXPECT_EQ(toneLog()[0].hertz, 1000u);
    EXPECT_EQ(toneLog()[0].milliseconds, 25u);
    EXPECT_EQ(toneLog()[1].milliseconds, 1u);
}

TEST_F(Headless, AFullKeyBufferDropsFurtherKeys) {
    startHeadless("");
    for (int i = 0; i < 20; ++i) pushKeyCode(static_cast<uint8_t>('a' + i));
    EXPECT_EQ(keyBufferCount(), 16);
    pushExtendedKey(72);  // no room for both bytes
    EXPECT_EQ(keyBufferCount(), 16);
    // The oldest keys survive: 'a' to 'p' fill the 16 places and 'q' to 't' are lost.
    EXPECT_EQ(readKey(), 'a');
}

TEST_F(Headless, TheCursorFlagCountsShowsAndHides) {
    startHeadless("");
    EXPECT_TRUE(mouseDriverReset());
    EXPECT_FALSE(mouseCursorVisible());
    mouseDriverShow();
    EXPECT_TRUE(mouseCursorVisible());
    mouseDriverShow();  // never above 0
    mouseDriverHide();
    EXPECT_FALSE(mouseCursorVisible());
    // The flag is a counter and the cursor shows at 0. Reset leaves -1, the first show gives 0 and
    // the second stays there, two hides give -2, so one show reaches -1, still hidden, and the
    // next one 0.
    mouseDriverHide();
    mouseDriverShow();
    EXPECT_FALSE(mouseCursorVisible());
    mouseDriverShow();
    EXPECT_TRUE(mouseCursorVisible());
}

TEST_F(Headless, ScriptErrorsNameTheLine) {
    startHeadless("");
    struct Case {
        const char* script;
        const char* where;
    } cases[] = {
        {"key Enter\nkey Nowhere\n", ":2:"},
        {"move 10\n", ":1:"},
        {"click 700 10\n", ":1:"},
        {"press middle\n", ":1:"},
        {"\n\nfly 1 2\n", ":3:"},
        {"expect-pixel 1 2 16\n", ":1:"},
        {"wait soon\n", ":1:"},
        {"wait 5.5\n", ":1:"},
        // A repeat count is a whole number 1..10000 and the last word.
        {"key Down 1e3\n", ":1:"},
        {"key a 5x\n", ":1:"},
        {"key a 0\n", ":1:"},
        {"key a 10001\n", ":1:"},
        {"key a 2 3\n", ":1:"},
        // Files are named inside the shots folder, never beside or above it.
        {"key a\nshot ../x.png\n", ":2:"},
        {"shot a/b.png\n", ":1:"},
        {"state /abs/x.json\n", ":1:"},
        {"state ..\n", ":1:"},
        {"shot .\n", ":1:"},
    };
    // The line number is looked for between colons, and blank lines count, which puts the error of
    // the third script's kind, two empty lines and then a bad word, at 3.
    for (const auto& c : cases) {
        // A fresh string for each case keeps an earlier message from satisfying a later check.
        std::string error;
        EXPECT_FALSE(queueScript(c.script, "s", error)) << c.script;
        EXPECT_NE(error.find(c.where), std::string::npos) << c.script << ": " << error;
    }
    std::string error;
    // The other side of the rules: comments, blank lines, indented words, a text with nothing to
    // type and two dots inside a file name are all accepted.
    EXPECT_TRUE(queueScript("# a comment\n\nkey a # and another\n  text\ntext\nshot a..b.png\n", "s", error))
        << error;
}

TEST_F(Headless, AScriptWithAnErrorQueuesNothing) {
    startHeadless("");
    std::string error;
    // The first line is valid by itself, yet its 'a' must not be queued: the read below has to
    // give 'c'.
    EXPECT_FALSE(queueScript("key a\nkey b 1e3\n", "s", error));
    queueScript("key c\n");
    EXPECT_EQ(readKey(), 'c');
    EXPECT_THROW(readKey(), ProgramExit);
}

// The keys of a repeat count and of a text come one by one, each at the poll
// at which the same keys on lines of their own would come, and the line is
// carried out with its last key.
TEST_F(Headless, RepeatsAndTextsAreHandedOverAsSeparateLinesWouldBe) {
    struct Arrival {
        uint64_t ms;
        int key;
        int line;
    };
    // Plays one script to its end and notes each key with its time and the script line still open.
    // It stops the machine itself, since it runs twice within one test.
    auto play = [](const std::string& script) {
        startHeadless(script, 1, false);
        std::vector<Arrival> arrivals;
        try {
            // A game that reads on every third look at the keyboard.
            for (int poll = 1; poll < 1000; ++poll) {
                // The order of the condition matters: keyPressed runs on every pass and so drives
                // the script, while the key is taken on every third pass at most.
                if (keyPressed() && poll % 3 == 0) {
                    const int key = readKey();
                    arrivals.push_back({virtualMs(), key, scriptUnfinishedLine()});
                }
            }
        } catch (const ProgramExit&) {
        }
        stopHeadless();
        return arrivals;
    };
    const auto packed = play("key a 3\ntext bc\nkey Up 2\n");
    const auto apart = play("key a\nkey a\nkey a\nkey b\nkey c\nkey Up\nkey Up\n");
    // Three 'a', one 'b' and one 'c' make five reads, and two presses of Up add two bytes each.
    ASSERT_EQ(packed.size(), 9u);
    ASSERT_EQ(apart.size(), packed.size());
    const int keys[] = {'a', 'a', 'a', 'b', 'c', 0, 72, 0, 72};
    // Line still to be carried out once each key has been read.
    const int lines[] = {1, 1, 2, 2, 3, 3, 3, 0, 0};
    for (size_t i = 0; i < packed.size(); ++i) {
        EXPECT_EQ(packed[i].ms, apart[i].ms) << "key " << i;
        EXPECT_EQ(packed[i].key, keys[i]) << "key " << i;
        EXPECT_EQ(apart[i].key, keys[i]) << "key " << i;
        EXPECT_EQ(packed[i].line, lines[i]) << "key " << i;
    }
}

// 45 KB of "key Down 10000" is 45 million key presses: queued as they stand,
// not as 3 GB of single events.
TEST_F(Headless, ALongScriptIsNotExpandedBeforePlay) {
    startHeadless("", 1, false);
    std::string script;
    for (int i = 0; i < 4500; ++i) script += "key Down 10000\n";
    rusage before{};
    // The machine is started and the text built before the first measurement, so the growth seen
    // is that of queueing. ru_maxrss is a peak that never falls, so memory freed again before the
    // second call still counts.
    getrusage(RUSAGE_SELF, &before);
    queueScript(script);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 100 * 1024) << "kilobytes";
    for (int i = 0; i < 20001; ++i) {
        ASSERT_EQ(readKey(), 0);
        ASSERT_EQ(readKey(), 80);
    }
    EXPECT_EQ(scriptUnfinishedLine(), 3);
}

TEST_F(Headless, AFailedPixelExpectationEndsWithCodeThree) {
    startHeadless("expect-pixel 5 5 4\nexpect-pixel 5 5 0\nkey a\n");
    // Drawing after the start is early enough, since the script's lines are carried out at the
    // polls below. The first expectation meets colour 4 and passes; the second wants 0 and fails.
    putPixel(5, 5, 4);
    try {
        keyPressed();
        keyPressed();
        FAIL();
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.code, 3);
    }
    EXPECT_EQ(scriptUnfinishedLine(), 3) << "the failed line counts as carried out";
}

TEST_F(Headless, ScreenshotsShowThePaletteAndTheCursor) {
    std::string dir = scratchDir("shots");
    startHeadless("");
    setFillStyle(SolidFill, 4);
    bar(0, 0, 639, 479);
    setMouseState(10, 10, 0);
    mouseDriverShow();
    std::string path = dir + "/a.png";
    ASSERT_TRUE(writeScreenshot(path));

    png_image image{};
    // libpng's simplified reader needs a zeroed structure with the version set before it begins.
    // The format must be chosen before the buffer is sized, because PNG_IMAGE_SIZE depends on it.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    EXPECT_EQ(image.width, 640u);
    EXPECT_EQ(image.height, 480u);
    // Rows are packed with three bytes a pixel, so (10, 10) begins at byte (10 * 640 + 10) * 3 =
    // 19230.
    auto at = [&](int x, int y) { return &rgb[(y * 640 + x) * 3]; };
    EXPECT_EQ(at(300, 300)[0], 0xAA);  // red
    EXPECT_EQ(at(300, 300)[1], 0);
    EXPECT_EQ(at(10, 10)[0], 0);     // the cursor's outline at its hot spot
    EXPECT_EQ(at(11, 13)[0], 255);   // and its white inside
    EXPECT_EQ(getPixel(10, 10), 4);  // never drawn into the framebuffer
}

TEST_F(Headless, ShotAndStateCommandsWriteIntoTheShotsFolder) {
    const std::string dir = SIRVETU_BINARY_DIR "/test-shots/";
    // Files left by an earlier run would let the checks below pass without anything being written.
    std::filesystem::remove(dir + "headless_s.png");
    std::filesystem::remove(dir + "headless_s.json");
    startHeadless("");
    setStateReporter([] { return std::string("{\"month\": 1}"); });
    queueScript("shot headless_s.png\nstate headless_s.json\n");
    // Neither line hands over a key or waits, so a single poll carries out both and then ends the
    // run.
    EXPECT_THROW(keyPressed(), ProgramExit);
    EXPECT_TRUE(std::filesystem::exists(dir + "headless_s.png"));
    EXPECT_EQ(readTextFile(dir + "headless_s.json"), "{\"month\": 1}\n");

    // What the reporter reported on may be gone once the run has ended.
    stopHeadless();
    // No reporter is set for this second run, so the dump must be an empty object and not the
    // month from before.
    startHeadless("state headless_s.json\n");
    EXPECT_THROW(keyPressed(), ProgramExit);
    EXPECT_EQ(readTextFile(dir + "headless_s.json"), "{}\n");
}

// A picture or a dump that was asked for and cannot be written fails the run,
// and the script goes no further.
TEST_F(Headless, AShotOrStateThatCannotBeWrittenEndsWithCodeTwo) {
    const std::string dir = SIRVETU_BINARY_DIR "/test-shots/";
    for (const char* line : {"shot headless_blocked.png", "state headless_blocked.json"}) {
        const std::string name = std::string(line).substr(std::string(line).find(' ') + 1);
        std::filesystem::create_directories(dir + name);  // a folder where the file should go
        startHeadless(std::string(line) + "\nkey a\n");
        try {
            keyPressed();
            keyPressed();
            ADD_FAILURE() << line << ": the run went on";
        } catch (const ProgramExit& e) {
            EXPECT_EQ(e.code, 2) << line;
        }
        // The 'a' on the line after the failed one must not have reached the buffer.
        EXPECT_EQ(keyBufferCount(), 0) << line;
        stopHeadless();
    }
}

// F12's word is shown over the status line, never drawn into the game's
// screen, and goes after a message's time or once the game draws there.
TEST_F(Headless, F12SaysOnTheShownScreenThatThePictureWasKept) {
    const std::string dir = SIRVETU_BINARY_DIR "/test-shots/";
    for (const bool gameDrawsThere : {false, true}) {
        std::filesystem::remove(dir + "sirvetu-1.png");
        startHeadless("");
        showStatus(cp437("Tere tulemast !"));
        const uint64_t before = screenHash(machineScreen());
        queueScript("key F12\nkey a\nwait 2500\nkey b\n");
        // F12 gives the game no key, so this loop ends with 'a' in the buffer, and by then the F12
        // line has been carried out.
        while (!keyPressed()) {
        }
        ASSERT_TRUE(std::filesystem::exists(dir + "sirvetu-1.png"));
        ASSERT_NE(findText("Pilt on salvestatud !"), nullptr);
        EXPECT_EQ(screenHash(machineScreen()), before);
        const Screen shown = screenAsShown();
        int changed = 0;
        for (int y = 400; y < 470; ++y)
            for (int x = 0; x < 640; ++x) changed += shown.pixels[y * 640 + x] != getPixel(x, y);
        EXPECT_GT(changed, 200);
        // One byte a pixel, so this compares the 400 rows above the area counted before.
        EXPECT_EQ(std::memcmp(shown.pixels, framebuffer(), 640 * 400), 0) << "drawn above the status line";
        // The word changes the shown picture without a write to the framebuffer, so the two must
        // not carry the same generation number.
        EXPECT_NE(shown.generation, framebufferGeneration());
        EXPECT_EQ(readKey(), 'a');
        if (gameDrawsThere) {
            showStatus("Sakala");
        } else {
            // Polling until 'b' lets the 2500 ms of virtual time pass, after which the word must
            // be gone by itself.
            while (!keyPressed()) {
            }
            EXPECT_EQ(readKey(), 'b');
        }
        EXPECT_EQ(std::memcmp(screenAsShown().pixels, framebuffer(), 640 * 480), 0) << gameDrawsThere;
        stopHeadless();
    }
}

TEST(Random, IsReproducibleAndStaysInRange) {
    seedRandom(42);
    std::vector<uint32_t> first(100);
    for (uint32_t& draw : first) draw = randomBelow(150);
    seedRandom(42);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(randomBelow(150), first[i]);
    // A range of 0 has no valid draw; the answer is 0 rather than a division by zero.
    EXPECT_EQ(randomBelow(0), 0u);
    EXPECT_EQ(randomBelow(1), 0u);
    int counts[3] = {};
    for (int i = 0; i < 30000; ++i) {
        uint32_t r = randomBelow(3);
        ASSERT_LT(r, 3u);
        ++counts[r];
    }
    // The standard deviation of each count is about 82, so 400 is nearly five of them, and the
    // fixed seed gives the same counts on every run.
    for (int c : counts) EXPECT_NEAR(c, 10000, 400);
}

TEST_F(Headless, DataFilesAreFoundWhateverTheirCase) {
    startHeadless("", 1, false);
    EXPECT_TRUE(findDataFile("egavga.bgi"));
    EXPECT_TRUE(findDataFile("Goth.Chr"));
    EXPECT_FALSE(findDataFile("nothing.here"));
    // A name that leads through another folder is refused, whatever the spelling of its last part.
    EXPECT_FALSE(findDataFile("../data/GOTH.CHR"));
}

TEST_F(Headless, SavingReplacesTheWholeFile) {
    startHeadless("", 1, false);
    ASSERT_TRUE(writeSaveFile("seisud.vrk", std::vector<uint8_t>(1188, 7)));
    // Shorter than the first save on purpose: were the old file overwritten in place, its bytes
    // from the 11th on would remain.
    ASSERT_TRUE(writeSaveFile("SEISUD.VRK", std::vector<uint8_t>(10, 1)));
    auto back = readSaveFile("Seisud.Vrk");
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, std::vector<uint8_t>(10, 1));
    int files = 0;
    for (auto& entry : std::filesystem::directory_iterator(saveDirectory())) files += entry.is_regular_file();
    EXPECT_EQ(files, 1) << "the player's spelling is kept and no temporary file is left";
}

}  // namespace

TEST(ForcedDraws, ComeFirstTakenModuloAndSkipRandomOfZero) {
    startHeadless("", 7, false);
    forceRandomDraws({4, 23});
    // A draw below 0 must not use up a forced value, so both are still waiting afterwards. Then 4
    // modulo 5 gives 4 and 23 modulo 20 gives 3.
    EXPECT_EQ(randomBelow(0), 0u);
    EXPECT_EQ(forcedDrawsLeft(), 2u);
    EXPECT_EQ(randomBelow(5), 4u);
    EXPECT_EQ(randomBelow(20), 3u);
    EXPECT_EQ(forcedDrawsLeft(), 0u);
    forceRandomDraws({1});
    // Seeding throws away forced draws that were not yet taken.
    seedRandom(7);
    EXPECT_EQ(forcedDrawsLeft(), 0u);
    stopHeadless();
}
