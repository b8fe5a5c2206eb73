// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of a modern machine: where things are and how they are shown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "program/platform.h"

struct CommandLine {
    PlatformOptions options;
    std::optional<uint32_t> seed;
    std::string scriptPath;
    bool continueCampaign = false;  // start on the autosaved campaign
    std::string recordPath;         // write the session as a replay
    std::string replayPath;         // play a recorded session back
    std::string scriptOutPath;      // with a replay: the same input as a headless script
    bool help = false;
    bool version = false;
};

// False with a message on a bad option. Fills in the default folders.
bool parseCommandLine(const std::vector<std::string>& args, CommandLine& result, std::string& error);
std::string commandLineHelp();
std::string programVersion();
// True when `dir` is a folder; else false and what is wrong with it, naming
// it as `what`.
[[nodiscard]] bool folderUsable(const std::string& what, const std::string& dir, std::string& error);
