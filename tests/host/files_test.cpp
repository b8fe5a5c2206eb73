// SPDX-License-Identifier: GPL-3.0-or-later
// The file layer's writes of files the game names itself: a picture or a dump
// takes the name from whatever stands there, F12's new picture only a name
// nothing stands under, and neither ever writes through a link or waits on a
// FIFO.
#include "host/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/harness.h"

namespace {

namespace fs = std::filesystem;

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Standing {
    const char* name;
    std::function<void(const std::string& entry, const std::string& target)> make;
    // What a picture of the game's own does there, and F12's new one.
    FileFault own;
    FileFault fresh;
};

TEST(OwnFiles, NeverWriteThroughALinkNorWaitOnWhatStandsThere) {
    const std::string dir = scratchDir("own");
    const std::vector<uint8_t> picture = {'P', 'N', 'G'};
    const Standing cases[] = {
        {"nothing", [](const std::string&, const std::string&) {}, FileFault::none, FileFault::none},
        {"file", [](const std::string& e, const std::string&) { std::ofstream(e) << "old"; }, FileFault::none,
         FileFault::taken},
        {"link", [](const std::string& e, const std::string& t) { fs::create_symlink(t, e); },
         FileFault::none, FileFault::taken},
        {"dangling", [](const std::string& e, const std::string& t) { fs::create_symlink(t + ".none", e); },
         FileFault::none, FileFault::taken},
        {"fifo", [](const std::string& e, const std::string&) { ASSERT_EQ(::mkfifo(e.c_str(), 0600), 0); },
         FileFault::oddFile, FileFault::taken},
        {"folder", [](const std::string& e, const std::string&) { fs::create_directory(e); },
         FileFault::oddFile, FileFault::taken},
    };
    for (const bool fresh : {false, true}) {
        for (const Standing& c : cases) {
            const std::string entry = dir + "/" + c.name + (fresh ? "-new.png" : ".png");
            const std::string target = dir + "/" + c.name + (fresh ? "-new" : "") + "-target.txt";
            std::ofstream(target) << "the player's";
            c.make(entry, target);
            const fs::file_type before = fs::symlink_status(entry).type();
            FileStatus status;
            const bool written =
                fresh ? createNewFile(entry, picture, status) : writeOwnFile(entry, picture, status);
            const FileFault wanted = fresh ? c.fresh : c.own;
            EXPECT_EQ(written, wanted == FileFault::none) << c.name << " " << fresh;
            EXPECT_EQ(status.fault, wanted) << c.name << " " << fresh << ": " << status.reason;
            EXPECT_EQ(contents(target), "the player's") << c.name << " " << fresh;
            EXPECT_FALSE(fs::exists(target + ".none")) << c.name << " " << fresh;
            if (written) {
                EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(entry))) << c.name << " " << fresh;
                EXPECT_EQ(contents(entry), "PNG") << c.name << " " << fresh;
            } else {
                EXPECT_EQ(fs::symlink_status(entry).type(), before) << c.name << " " << fresh;
            }
        }
    }
    // Nothing of a write is left beside the names.
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find(".new."), std::string::npos) << entry.path();
}

}  // namespace
