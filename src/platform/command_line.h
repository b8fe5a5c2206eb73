// The command line of a modern machine: where things are and how they are shown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

struct CommandLine {
    PlatformOptions options;
    std::optional<uint32_t> seed;
    std::string scriptPath;
    bool help = false;
    bool version = false;
};

// False with a message on a bad option. Fills in the default folders.
bool parseCommandLine(const std::vector<std::string>& args, CommandLine& result, std::string& error);
std::string commandLineHelp();
std::string programVersion();
// Empty when `dir` is a folder, else what is wrong with it, naming it as `what`.
std::string folderProblem(const std::string& what, const std::string& dir);
// Makes the file look-ups use these folders before any backend starts.
void configurePaths(const PlatformOptions& opts);
