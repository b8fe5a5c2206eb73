// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file of the SDL window: what it accepts, what it refuses with
// one line on stderr, how the command line wins, and what is written back.
#include "host/settings.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "program/command_line.h"
#include "program/platform.h"
#include "support/harness.h"

namespace {

namespace fs = std::filesystem;

// Binary mode leaves the \r\n of the test texts alone, and the unnamed stream closes at the end of
// the statement, so the text is on disk before the next call reads it. Folders are not made here,
// and a failed open goes unreported.
void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Lines the call wrote to stderr.
template <typename F>
std::string stderrOf(F call) {
    ::testing::internal::CaptureStderr();
    // GoogleTest allows one stderr capture at a time, so the call handed in must not start one of
    // its own. Fetching the text afterwards also ends the capture.
    call();
    return ::testing::internal::GetCapturedStderr();
}

// The vector is taken by value, so the program name can be put in front without touching the
// caller's list. The check is an EXPECT because an ASSERT cannot stand in a function that returns
// a value; after a failed parse the test goes on with whatever options there are.
PlatformOptions parsed(std::vector<std::string> args) {
    args.insert(args.begin(), "sirvetu");
    CommandLine line;
    std::string error;
    EXPECT_TRUE(parseCommandLine(args, line, error)) << error;
    return line.options;
}

TEST(SettingsText, ReadsTheKeysWithCommentsAndSpacing) {
    Settings s;
    std::vector<std::string> unused;
    std::string error;
    ASSERT_TRUE(parseSettings("# mine\n\n  fullscreen=false \r\n; old\nscale = 3\nmute\t=\ttrue\nlang = en",
                              s, unused, error))
        << error;
    EXPECT_FALSE(s.fullScreen);
    EXPECT_EQ(s.scale, 3);
    EXPECT_TRUE(s.mute);
    EXPECT_EQ(s.language, "en");
    EXPECT_TRUE(unused.empty());
    // Comments, the blank line and the last line without a newline all count towards the seven,
    // since the lines are what a later write starts from.
    EXPECT_EQ(s.lines.size(), 7u);

    // The same object is used again on purpose: an empty text must bring back full screen, scale 0
    // and sound, so a successful parse does not build on what the object held before.
    ASSERT_TRUE(parseSettings("", s, unused, error));
    EXPECT_TRUE(s.fullScreen);
    EXPECT_EQ(s.scale, 0);
    EXPECT_FALSE(s.mute);
    EXPECT_TRUE(s.lines.empty());
}

TEST(SettingsText, WhatIsWrittenReadsBackTheSame) {
    // None of these hold any lines, so formatSettings has to make up the whole text itself. Scale
    // 16 is the top of the accepted range.
    for (const Settings& given :
         {Settings{false, 2, false, "", false, {}, false}, Settings{true, 0, true, "en", false, {}, false},
          Settings{false, 16, true, "et", true, {}, false}, Settings{true, 0, false, "", false, {}, true}}) {
        Settings back;
        std::vector<std::string> unused;
        std::string error;
        // The lines are left out of the comparisons below: the given settings have none, while the
        // parse fills them from the text. An empty unused list shows that the writer puts out
        // nothing the parser would turn down.
        ASSERT_TRUE(parseSettings(formatSettings(given), back, unused, error)) << error;
        EXPECT_EQ(back.fullScreen, given.fullScreen);
        EXPECT_EQ(back.scale, given.scale);
        EXPECT_EQ(back.wholeScale, given.wholeScale);
        EXPECT_EQ(back.mute, given.mute);
        EXPECT_EQ(back.language, given.language);
        EXPECT_TRUE(unused.empty());
        EXPECT_EQ(back.recordAlways, given.recordAlways);
    }
    Settings never{true, 0, false, "", true, {}, false};
    std::vector<std::string> unused;
    std::string error;
    ASSERT_TRUE(parseSettings("record = never\n", never, unused, error)) << error;
    EXPECT_FALSE(never.recordAlways);
}

// A key of another version, or a value this one does not take, leaves that
// setting as it was; the other lines still count.
TEST(SettingsText, ALineItDoesNotTakeIsNamedAndTheRestIsUsed) {
    struct Case {
        std::string text;
        std::string unused;
        bool fullScreen;
        int scale;
    };
    // One line of each text is not taken, and fullScreen and scale are what must hold afterwards;
    // true and 0 are the defaults. 17 and -1 lie just outside the range, 2x has a tail after a
    // good number, and the row of nines is too large even for 64 bits. TRUE and Whole show that
    // case matters.
    const Case cases[] = {
        {"colour = 3\nscale = 4\n", "line 1: unknown key \"colour\", kept as it is", true, 4},
        {"scale = 2\nfullscreen = yes\n", "line 2: fullscreen is true or false, not \"yes\"; not used", true,
         2},
        {"mute = TRUE\nfullscreen = false\n", "line 1: mute is true or false, not \"TRUE\"; not used", false,
         0},
        {"scale = 17\n", "line 1: scale is a whole number 0..16 or whole, not \"17\"; not used", true, 0},
        {"scale = -1\n", "line 1: scale is a whole number 0..16 or whole, not \"-1\"; not used", true, 0},
        {"scale = 2x\n", "line 1: scale is a whole number 0..16 or whole, not \"2x\"; not used", true, 0},
        {"scale =\n", "line 1: scale is a whole number 0..16 or whole, not \"\"; not used", true, 0},
        {"scale = 99999999999999999999\n",
         "line 1: scale is a whole number 0..16 or whole, not \"99999999999999999999\"; not used", true, 0},
        {"fullscreen = false\nlang = fr\n", "line 2: lang is et or en, not \"fr\"; not used", false, 0},
        {"record = yes\n", "line 1: record is always or never, not \"yes\"; not used", true, 0},
        {"scale = Whole\n", "line 1: scale is a whole number 0..16 or whole, not \"Whole\"; not used", true,
         0},
    };
    for (const Case& c : cases) {
        Settings s;
        std::vector<std::string> unused;
        std::string error;
        // A line that is not taken does not fail the parse; it only adds one message to unused. No
        // case gives a valid mute or lang, so both must still be at their defaults.
        ASSERT_TRUE(parseSettings(c.text, s, unused, error)) << c.text << error;
        EXPECT_EQ(unused, std::vector<std::string>{c.unused}) << c.text;
        EXPECT_EQ(s.fullScreen, c.fullScreen) << c.text;
        EXPECT_EQ(s.scale, c.scale) << c.text;
        EXPECT_FALSE(s.mute) << c.text;
        EXPECT_EQ(s.language, "") << c.text;
    }
}

TEST(SettingsText, ALineThatIsNoKeyAndValueRefusesTheWholeFile) {
    for (const std::string text : {"# fine\n[sirvetu]\n", "scale = 2\n= 3\n", "fullscreen\n"}) {
        // These values differ from the defaults, so both a reset and a half-applied file would
        // show. In the second text scale = 2 comes before the bad line, yet scale must still be 5.
        Settings s{false, 5, true, "en", false, {}, false};
        std::vector<std::string> unused;
        std::string error;
        EXPECT_FALSE(parseSettings(text, s, unused, error)) << text;
        EXPECT_EQ(error, (text[0] == 'f' ? "line 1" : "line 2") + std::string(": not key = value")) << text;
        EXPECT_EQ(s.scale, 5) << text;
        EXPECT_EQ(s.language, "en") << text;
    }
}

// Alt+Enter in an older version must not cost a newer one its settings, nor
// the player their comments.
TEST(SettingsText, WritingTheWindowBackKeepsEveryOtherLine) {
    struct Case {
        std::string read;
        bool fullScreen;
        int scale;
        std::string written;
    };
    // Known keys are rewritten where they stand, and missing ones are added at the end. In the
    // second case the \r after volume=3 stays, scale loses its odd spacing and fullscreen is
    // appended. In the third both fullscreen lines change, even the one whose value was not taken,
    // so a repeated key cannot bring back the old value. A last line without a newline gets one.
    const Case cases[] = {
        {"# mine\nvolume = 3\nfullscreen = false\nlang = de\nscale = 2\n", true, 3,
         "# mine\nvolume = 3\nfullscreen = true\nlang = de\nscale = 3\n"},
        {"volume=3\r\n  scale = 9  \n", false, 1, "volume=3\r\nscale = 1\nfullscreen = false\n"},
        {"fullscreen = maybe\nscale = 2\nfullscreen = true", false, 2,
         "fullscreen = false\nscale = 2\nfullscreen = false\n"},
        {"; nothing but a comment", true, 0, "; nothing but a comment\nfullscreen = true\nscale = 0\n"},
    };
    for (const Case& c : cases) {
        Settings s;
        std::vector<std::string> unused;
        std::string error;
        ASSERT_TRUE(parseSettings(c.read, s, unused, error)) << c.read << error;
        // Just the two window fields change between reading and writing; the lines kept by the
        // parse carry everything else through to formatSettings.
        s.fullScreen = c.fullScreen;
        s.scale = c.scale;
        EXPECT_EQ(formatSettings(s), c.written) << c.read;
    }
}

TEST(SettingsPath, FollowsXdgConfigHomeElseHome) {
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    const char* oldHome = std::getenv("HOME");
    // The values are copied because setenv and unsetenv may invalidate what getenv returned. After
    // this the old pointers serve only to tell a variable that was unset from one that was empty.
    const std::string keepXdg = oldXdg ? oldXdg : "", keepHome = oldHome ? oldHome : "";
    setenv("HOME", "/home/mari", 1);
    setenv("XDG_CONFIG_HOME", "/etc/mine", 1);
    EXPECT_EQ(settingsPath(), "/etc/mine/sirvetu/sirvetu.conf");
    // A relative folder is no XDG folder at all.
    setenv("XDG_CONFIG_HOME", "conf", 1);
    EXPECT_EQ(settingsPath(), "/home/mari/.config/sirvetu/sirvetu.conf");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(settingsPath(), "/home/mari/.config/sirvetu/sirvetu.conf");
    unsetenv("HOME");
    // With neither variable there is no place for the file, and the answer is an empty path, not a
    // relative one.
    EXPECT_EQ(settingsPath(), "");
    // The checks above are EXPECTs, so a failure still reaches these lines and later tests get
    // their environment back.
    oldXdg ? setenv("XDG_CONFIG_HOME", keepXdg.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    oldHome ? setenv("HOME", keepHome.c_str(), 1) : unsetenv("HOME");
}

TEST(SettingsFile, FillsInWhatTheCommandLineLeftOpen) {
    const std::string path = scratchDir("settings-apply") + "/sirvetu.conf";
    writeText(path, "fullscreen = false\nscale = 3\nmute = true\nlang = en\nrecord = always\n");

    PlatformOptions plain = parsed({});
    EXPECT_EQ(stderrOf([&] { applySettings(path, plain); }), "");
    EXPECT_TRUE(plain.recordAlways);
    EXPECT_TRUE(plain.window);
    EXPECT_EQ(plain.scale, 3);
    EXPECT_TRUE(plain.mute);
    EXPECT_EQ(plain.language, "en");

    // The file says the opposite of each option given here, and the command line wins. Mute is not
    // on the command line, so it still comes from the file: each setting is decided by itself.
    PlatformOptions given = parsed({"--fullscreen", "--scale", "1", "--lang", "et"});
    applySettings(path, given);
    EXPECT_FALSE(given.window);
    EXPECT_EQ(given.scale, 1);
    EXPECT_TRUE(given.mute);
    EXPECT_EQ(given.language, "et");

    // Whole steps, full screen too; a window scale on the command line is
    // the player's own for that run.
    writeText(path, "scale = whole\n");
    PlatformOptions whole = parsed({});
    applySettings(path, whole);
    EXPECT_TRUE(whole.wholeScale);
    EXPECT_EQ(whole.scale, 0);
    PlatformOptions scaled = parsed({"--scale", "2"});
    applySettings(path, scaled);
    EXPECT_FALSE(scaled.wholeScale);
    EXPECT_EQ(scaled.scale, 2);

    writeText(path, "fullscreen = true\nmute = false\n");
    // The other way round from the first cases: window and mute are asked for on the command line,
    // and a file saying full screen and sound must not undo them.
    PlatformOptions windowed = parsed({"--window", "--mute"});
    applySettings(path, windowed);
    EXPECT_TRUE(windowed.window);
    EXPECT_TRUE(windowed.mute);
    EXPECT_EQ(windowed.language, "et") << "Estonian when neither names a language";
}

TEST(SettingsFile, ADamagedOneIsToldInOneLineAndChangesNothing) {
    const std::string dir = scratchDir("settings-damaged");
    struct Case {
        std::string name;
        std::function<void(const std::string&)> make;
        std::string said;  // after "sirvetu: settings PATH: "
    };
    // The first and the long file open with a valid fullscreen = false, which would turn window on
    // if any part of a refused file were used. The long one is 19 + 5000 = 5019 bytes, over the
    // limit of 4096. Nobody writes to the FIFO, so a plain blocking open for reading would hang
    // the test there.
    const Case cases[] = {
        {"not-key-value", [](const std::string& p) { writeText(p, "fullscreen = false\n[window]\n"); },
         "line 2: not key = value; not used"},
        {"folder", [](const std::string& p) { fs::create_directory(p); }, "is a folder; not used"},
        {"fifo", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); }, "is a FIFO; not used"},
        {"long", [](const std::string& p) { writeText(p, "fullscreen = false\n" + std::string(5000, '#')); },
         "is longer than 4096 bytes; not used"},
        {"dangling", [&](const std::string& p) { fs::create_symlink(dir + "/nothing", p); },
         "is a link to nothing; not used"},
    };
    for (const Case& c : cases) {
        const std::string path = dir + "/" + c.name + ".conf";
        c.make(path);
        PlatformOptions options = parsed({});
        const std::string said = stderrOf([&] { applySettings(path, options); });
        EXPECT_EQ(said, "sirvetu: settings " + path + ": " + c.said + "\n") << c.name;
        EXPECT_FALSE(options.window) << c.name;
        EXPECT_EQ(options.scale, 0) << c.name;
    }
    PlatformOptions options = parsed({});
    // A file that does not exist is the ordinary first run and is passed over without a word,
    // unlike the link to nothing above.
    EXPECT_EQ(stderrOf([&] { applySettings(dir + "/none.conf", options); }), "");
}

TEST(SettingsFile, AWindowChangeIsWrittenOnceAndKeepsTheFilesMute) {
    const std::string dir = scratchDir("settings-write");
    const std::string path = dir + "/sirvetu/sirvetu.conf";
    PlatformOptions options = parsed({"--scale", "1"});
    // rememberWindowMode is given no path: it writes to the one last handed to applySettings, so
    // this call has to come first even though there is nothing to read yet.
    applySettings(path, options);
    // No file yet: the first change makes it, folder and all.
    rememberWindowMode(false, 2);
    EXPECT_EQ(readTextFile(path), formatSettings(Settings{false, 2, false, "", false, {}, false}));

    writeText(path, "mute = true\nfullscreen = false\nscale = 2\n");
    // The test has just replaced the file behind the layer's back, so it is read again; the next
    // write starts from the lines read here.
    applySettings(path, options);
    // This is the mode the file already holds, so the text must come out unchanged.
    rememberWindowMode(false, 2);
    EXPECT_EQ(readTextFile(path), "mute = true\nfullscreen = false\nscale = 2\n");
    rememberWindowMode(true, 2);
    EXPECT_EQ(readTextFile(path), "mute = true\nfullscreen = true\nscale = 2\n");
    // Whole steps stay chosen whatever window the player makes.
    writeText(path, "scale = whole\n");
    applySettings(path, options);
    rememberWindowMode(false, 3);
    // The window scale of 3 is not written, as it would replace whole; the fullscreen line was
    // missing and is added.
    EXPECT_EQ(readTextFile(path), "scale = whole\nfullscreen = false\n");
    // One entry in the folder means that no temporary file was left beside the settings.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir + "/sirvetu"), fs::directory_iterator()), 1);

    // A folder in the way: said once, however often the window changes.
    const std::string blocked = dir + "/blocked.conf";
    fs::create_directory(blocked);
    // Reading a folder gives its own message, which is caught and dropped here so that the next
    // capture holds what the writes say.
    stderrOf([&] { applySettings(blocked, options); });
    const std::string said = stderrOf([] {
        // The two modes differ, so the second call cannot pass as no change; it still must not
        // repeat the message.
        rememberWindowMode(false, 1);
        rememberWindowMode(true, 1);
    });
    EXPECT_EQ(said, "sirvetu: settings not written to " + blocked + ": is a folder\n");
    EXPECT_TRUE(fs::is_directory(blocked));
}

TEST(SettingsFile, ALineItDoesNotTakeIsToldOnceAndKeptThroughEveryWrite) {
    const std::string path = scratchDir("settings-newer") + "/sirvetu.conf";
    writeText(path, "fullscreen = false\nvolume = 3\nscale = big\nmute = true\n");
    PlatformOptions options = parsed({});
    EXPECT_EQ(stderrOf([&] { applySettings(path, options); }),
              "sirvetu: settings " + path +
                  ": line 2: unknown key \"volume\", kept as it is\n"
                  "sirvetu: settings " +
                  path + ": line 3: scale is a whole number 0..16 or whole, not \"big\"; not used\n");
    EXPECT_TRUE(options.window);
    EXPECT_EQ(options.scale, 0);
    EXPECT_TRUE(options.mute);

    const std::string said = stderrOf([] {
        // The first change goes to full screen and the second comes back, so the file ends with
        // fullscreen = false again. The second also puts 2 in place of big, while volume stays in
        // its line.
        rememberWindowMode(true, 0);
        rememberWindowMode(false, 2);
    });
    EXPECT_EQ(said, "");
    EXPECT_EQ(readTextFile(path), "fullscreen = false\nvolume = 3\nscale = 2\nmute = true\n");
}

// Alt+Enter writes through a link only to a settings file; a link to any
// other file gives way to a file of the game's own, and nothing on stderr
// reads the target out.
TEST(SettingsFile, ALinkIsWrittenThroughOnlyToASettingsFile) {
    const std::string dir = scratchDir("settings-links");
    const std::string rootOnly = dir + "/root-only";
    fs::create_directories(rootOnly);
    ASSERT_EQ(::chmod(rootOnly.c_str(), 0700), 0);
    // The first line has the form key = value with a key the parser does not know; the second has
    // no equals sign and would refuse a whole file.
    const std::string secret = "SECRET-TOKEN-4711 = abc\nroot:$6$salt$hash:19000:0:99999:7:::\n";
    // The third target holds just that first line, newline included. It parses, but without a
    // single known key it does not pass for a settings file, so its link is not followed.
    const struct {
        const char* name;
        std::string target;
        std::string text;
        bool followed;
    } cases[] = {
        {"notes", dir + "/notes.txt", "my notes\n" + secret, false},
        {"shadow", rootOnly + "/shadow", "root:$6$salt$hash:19000:0:99999:7:::\n", false},
        {"only-unknown-keys", dir + "/keys.txt", secret.substr(0, secret.find('\n') + 1), false},
        {"settings", dir + "/kept.conf", "# mine\nscale = 1\n", true},
    };
    for (const auto& c : cases) {
        writeText(c.target, c.text);
        const std::string path = dir + "/" + c.name + "/sirvetu.conf";
        fs::create_directories(dir + "/" + c.name);
        fs::create_symlink(c.target, path);
        PlatformOptions options = parsed({});
        const std::string said = stderrOf([&] { applySettings(path, options); });
        EXPECT_EQ(said, c.followed ? std::string()
                                   : "sirvetu: settings " + path +
                                         ": is a link to a file that is no settings file; not used\n")
            << c.name;
        // The refusal was told when the file was read; replacing the link by a file is not worth
        // another line.
        EXPECT_EQ(stderrOf([] { rememberWindowMode(false, 2); }), "") << c.name;
        if (c.followed) {
            // The link must outlive the write: the new text lands in the target, with scale
            // changed in place and fullscreen added.
            EXPECT_TRUE(fs::is_symlink(path)) << c.name;
            EXPECT_EQ(readTextFile(c.target), "# mine\nscale = 2\nfullscreen = false\n") << c.name;
        } else {
            // Here the link itself gives way to a regular file with fresh settings, and the target
            // keeps every byte. None of its lines may turn up in the new file.
            EXPECT_EQ(readTextFile(c.target), c.text) << c.name;
            EXPECT_FALSE(fs::is_symlink(path)) << c.name;
            EXPECT_EQ(readTextFile(path), formatSettings(Settings{false, 2, false, "", false, {}, false}))
                << c.name;
        }
    }
}

TEST(SettingsFile, WhatItNamesOfTheFileComesEscaped) {
    const std::string path = scratchDir("settings-escaped") + "/sirvetu.conf";
    // Control bytes stand once in a key and once in a value, as the two are told by different
    // messages and both must be escaped.
    writeText(path, "scale = 1\n\x1b]0;owned\x07 = 1\nlang = \x1b[2J\n");
    PlatformOptions options = parsed({});
    EXPECT_EQ(stderrOf([&] { applySettings(path, options); }),
              "sirvetu: settings " + path + ": line 2: unknown key \"\\x1B]0;owned\\x07\", kept as it is\n" +
                  "sirvetu: settings " + path + ": line 3: lang is et or en, not \"\\x1B[2J\"; not used\n");
    EXPECT_EQ(options.scale, 1);
}

TEST(SettingsFile, AHeadlessRunNeitherReadsNorWritesIt) {
    const std::string dir = scratchDir("settings-headless");
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    const std::string keepXdg = oldXdg ? oldXdg : "";
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    // A folder stands where the file would be. A read would report it and so would a write, so
    // silence shows that neither was tried.
    fs::create_directories(dir + "/sirvetu/sirvetu.conf");
    const std::string said = stderrOf([] {
        // The variable is set before the start, so a run that did look for its settings would find
        // the folder.
        startHeadless();
        rememberWindowMode(false, 2);
        stopHeadless();
    });
    // The environment is put back before the checks, so it is right again whatever they find.
    oldXdg ? setenv("XDG_CONFIG_HOME", keepXdg.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(said, "");
    EXPECT_TRUE(fs::is_directory(dir + "/sirvetu/sirvetu.conf"));
}

}  // namespace
