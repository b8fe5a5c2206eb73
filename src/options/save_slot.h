// SPDX-License-Identifier: GPL-3.0-or-later
// One saved campaign as the file holds it: 198 bytes, and the six of them
// back to back make the file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "campaign/state.h"

constexpr int saveSlotCount = 6;
constexpr int saveSlotSize = 198;
constexpr int saveFileSize = saveSlotCount * saveSlotSize;
constexpr int countyRecordSize = 12;

using SaveSlot = std::array<uint8_t, saveSlotSize>;
// The four bytes of each county record that the game never looks at, county 1 first.
using SlotReserved = std::array<std::array<uint8_t, 4>, countyCount>;

// Slot k (1..6) of the file; bytes past the end of a short file read as 0.
SaveSlot slotOf(const std::vector<uint8_t>& file, int k);
SlotReserved reservedBytes(const SaveSlot& slot);
SaveSlot encodeSlot(const CampaignState& state, uint8_t sound, const SlotReserved& reserved);
// Copies a slot into the campaign and the sound switch if every value is one
// that play can make; otherwise leaves both as they were and answers false.
// What the slot does not hold (income, marchCount, the flags of the month)
// keeps its value. A count of fallen counties that disagrees with the owners,
// and an army aboard away from its ships, are put right.
bool decodeSlot(const SaveSlot& slot, CampaignState& state, uint8_t& sound);
// Why decodeSlot refuses a slot ("month 13 is outside 1..12"), or empty.
std::string slotProblem(const SaveSlot& slot);
// Why a file is no good saved-game file as the game is installed with it
// ("1000 bytes, where six slots need 1188", "slot 3: month 0 is outside
// 1..12"), or empty; what follows the six slots is no part of it.
std::string savedGamesProblem(const std::vector<uint8_t>& file);
// The file as installed: six new campaigns of January 1205, the sound on.
std::vector<uint8_t> newSavedGames();
// "month year" in code page 437, as the save window and the slot list show a
// date: "?" for a month that is not 1..12, at most 16 characters.
std::string dateLabel(uint8_t month, uint16_t year);
std::string slotLabel(const SaveSlot& slot);
void slotDate(const SaveSlot& slot, uint8_t& month, uint16_t& year);
