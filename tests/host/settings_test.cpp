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

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Lines the call wrote to stderr.
template <typename F>
std::string stderrOf(F call) {
    ::testing::internal::CaptureStderr();
    call();
    return ::testing::internal::GetCapturedStderr();
}

PlatformOptions parsed(std::vector<std::string> args) {
    args.insert(args.begin(), "sirvetu");
    CommandLine line;
    std::string error;
    EXPECT_TRUE(parseCommandLine(args, line, error)) << error;
    return line.options;
}

TEST(SettingsText, ReadsTheThreeKeysWithCommentsAndSpacing) {
    Settings s;
    std::string error;
    ASSERT_TRUE(parseSettings("# mine\n\n  fullscreen=false \r\n; old\nscale = 3\nmute\t=\ttrue", s, error))
        << error;
    EXPECT_FALSE(s.fullScreen);
    EXPECT_EQ(s.scale, 3);
    EXPECT_TRUE(s.mute);

    ASSERT_TRUE(parseSettings("", s, error));
    EXPECT_TRUE(s.fullScreen);
    EXPECT_EQ(s.scale, 0);
    EXPECT_FALSE(s.mute);
}

TEST(SettingsText, WhatIsWrittenReadsBackTheSame) {
    for (const Settings& given : {Settings{false, 2, false, ""}, Settings{true, 0, true, "en"},
                                  Settings{false, 16, true, "et", true}}) {
        Settings back;
        std::string error;
        ASSERT_TRUE(parseSettings(formatSettings(given), back, error)) << error;
        EXPECT_EQ(back.fullScreen, given.fullScreen);
        EXPECT_EQ(back.scale, given.scale);
        EXPECT_EQ(back.mute, given.mute);
        EXPECT_EQ(back.language, given.language);
        EXPECT_EQ(back.recordAlways, given.recordAlways);
    }
    Settings never{true, 0, false, "", true};
    std::string error;
    ASSERT_TRUE(parseSettings("record = never\n", never, error)) << error;
    EXPECT_FALSE(never.recordAlways);
}

TEST(SettingsText, AFaultNamesItsLineAndKeepsNothing) {
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"colour = 3\n", "line 1: unknown key \"colour\""},
        {"scale = 2\nfullscreen = yes\n", "line 2: fullscreen is true or false, not \"yes\""},
        {"mute = TRUE\n", "line 1: mute is true or false, not \"TRUE\""},
        {"scale = 17\n", "line 1: scale is a whole number 0..16, not \"17\""},
        {"scale = -1\n", "line 1: scale is a whole number 0..16, not \"-1\""},
        {"scale = 2x\n", "line 1: scale is a whole number 0..16, not \"2x\""},
        {"scale =\n", "line 1: scale is a whole number 0..16, not \"\""},
        {"scale = 99999999999999999999\n",
         "line 1: scale is a whole number 0..16, not \"99999999999999999999\""},
        {"# fine\n[sirvetu]\n", "line 2: not key = value"},
        {"lang = fr\n", "line 1: lang is et or en, not \"fr\""},
        {"record = yes\n", "line 1: record is always or never, not \"yes\""},
    };
    for (const Case& c : cases) {
        Settings s{false, 5, true, ""};
        std::string error;
        EXPECT_FALSE(parseSettings(c.text, s, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(s.scale, 5) << c.text;
    }
}

TEST(SettingsPath, FollowsXdgConfigHomeElseHome) {
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    const char* oldHome = std::getenv("HOME");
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
    EXPECT_EQ(settingsPath(), "");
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

    PlatformOptions given = parsed({"--fullscreen", "--scale", "1", "--lang", "et"});
    applySettings(path, given);
    EXPECT_FALSE(given.window);
    EXPECT_EQ(given.scale, 1);
    EXPECT_TRUE(given.mute);
    EXPECT_EQ(given.language, "et");

    writeText(path, "fullscreen = true\nmute = false\n");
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
    const Case cases[] = {
        {"bad-value", [](const std::string& p) { writeText(p, "fullscreen = false\nscale = big\n"); },
         "line 2: scale is a whole number 0..16, not \"big\"; not used"},
        {"unknown-key", [](const std::string& p) { writeText(p, "fullscreen = false\nvolume = 3\n"); },
         "line 2: unknown key \"volume\"; not used"},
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
    EXPECT_EQ(stderrOf([&] { applySettings(dir + "/none.conf", options); }), "");
}

TEST(SettingsFile, AWindowChangeIsWrittenOnceAndKeepsTheFilesMute) {
    const std::string dir = scratchDir("settings-write");
    const std::string path = dir + "/sirvetu/sirvetu.conf";
    PlatformOptions options = parsed({"--scale", "1"});
    applySettings(path, options);
    // No file yet: the first change makes it, folder and all.
    rememberWindowMode(false, 2);
    EXPECT_EQ(readTextFile(path), formatSettings(Settings{false, 2, false, ""}));

    writeText(path, "mute = true\nfullscreen = false\nscale = 2\n");
    applySettings(path, options);
    rememberWindowMode(false, 2);
    EXPECT_EQ(readTextFile(path), "mute = true\nfullscreen = false\nscale = 2\n");
    rememberWindowMode(true, 2);
    EXPECT_EQ(readTextFile(path), formatSettings(Settings{true, 2, true, ""}));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir + "/sirvetu"), fs::directory_iterator()), 1);

    // A folder in the way: said once, however often the window changes.
    const std::string blocked = dir + "/blocked.conf";
    fs::create_directory(blocked);
    stderrOf([&] { applySettings(blocked, options); });
    const std::string said = stderrOf([] {
        rememberWindowMode(false, 1);
        rememberWindowMode(true, 1);
    });
    EXPECT_EQ(said, "sirvetu: settings not written to " + blocked + ": is a folder\n");
    EXPECT_TRUE(fs::is_directory(blocked));
}

TEST(SettingsFile, AHeadlessRunNeitherReadsNorWritesIt) {
    const std::string dir = scratchDir("settings-headless");
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    const std::string keepXdg = oldXdg ? oldXdg : "";
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    fs::create_directories(dir + "/sirvetu/sirvetu.conf");
    const std::string said = stderrOf([] {
        startHeadless();
        rememberWindowMode(false, 2);
        stopHeadless();
    });
    oldXdg ? setenv("XDG_CONFIG_HOME", keepXdg.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(said, "");
    EXPECT_TRUE(fs::is_directory(dir + "/sirvetu/sirvetu.conf"));
}

}  // namespace
