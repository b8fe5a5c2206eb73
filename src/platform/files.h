// Data files and the player's saved games. Names are matched without regard
// to letter case, as on the DOS file system the game was made for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Full path of a file in the data directory, or nothing.
std::optional<std::string> findDataFile(const std::string& name);
// Whole contents of a data file, or nothing when it is missing or unreadable.
std::optional<std::vector<uint8_t>> readDataFile(const std::string& name);

// The save directory holds the player's own copy of the saved-game file.
std::string saveDirectory();
std::optional<std::string> findSaveFile(const std::string& name);
std::optional<std::vector<uint8_t>> readSaveFile(const std::string& name);
// Writes a complete new file and renames it over the old one; false on failure.
bool writeSaveFile(const std::string& name, const std::vector<uint8_t>& bytes);
// Tests: the next writeSaveFile stops after `bytes` bytes, as on a full disk.
void failNextSaveWriteAfter(size_t bytes);
