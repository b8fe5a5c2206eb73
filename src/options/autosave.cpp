// SPDX-License-Identifier: GPL-3.0-or-later
#include "options/autosave.h"

#include <optional>
#include <vector>

#include "host/console.h"
#include "host/files.h"
#include "ui/draw.h"

// Last: the calls game code must not make stop compiling here.
#include "pc/forbidden.h"

namespace {

// The extra fields sit in the reserved bytes of the first county record,
// which the slots of the saved-game file keep as they find them.
constexpr int incomeLow = 0;
constexpr int incomeHigh = 1;
constexpr int marchCountAt = 2;
constexpr int pointAt = 3;

// What play can make: an income drawn below 150 (100 in a new game), and a
// march count that runs 1..5 once the first march is made.
constexpr int16_t incomeLimit = 150;
constexpr uint8_t marchCountLimit = 5;

// A failure is reported once, not at every month's end while it lasts.
bool failureReported = false;

std::string where() {
    return saveDirectory() + "/" + autosaveFileName;
}

}  // namespace

SaveSlot encodeAutosave(const CampaignState& state, uint8_t sound, AutosavePoint point) {
    SlotReserved extra{};
    const auto income = static_cast<uint16_t>(state.income);
    extra[0][incomeLow] = static_cast<uint8_t>(income & 0xFF);
    extra[0][incomeHigh] = static_cast<uint8_t>(income >> 8);
    extra[0][marchCountAt] = state.marchCount;
    extra[0][pointAt] = point;
    return encodeSlot(state, sound, extra);
}

bool decodeAutosave(const SaveSlot& slot, CampaignState& state, uint8_t& sound, AutosavePoint& point) {
    const SlotReserved extra = reservedBytes(slot);
    const auto income = static_cast<int16_t>(extra[0][incomeLow] | extra[0][incomeHigh] << 8);
    const uint8_t marchCount = extra[0][marchCountAt];
    const uint8_t at = extra[0][pointAt];
    if (income < 0 || income >= incomeLimit || marchCount > marchCountLimit || at > incomePaid) return false;
    CampaignState decoded = state;
    uint8_t decodedSound = sound;
    if (!decodeSlot(slot, decoded, decodedSound)) return false;
    decoded.income = income;
    decoded.marchCount = marchCount;
    state = decoded;
    sound = decodedSound;
    point = static_cast<AutosavePoint>(at);
    return true;
}

bool writeAutosave(const CampaignState& state, AutosavePoint point) {
    const SaveSlot slot = encodeAutosave(state, soundOn, point);
    if (writeSaveFile(autosaveFileName, std::vector<uint8_t>(slot.begin(), slot.end()))) {
        failureReported = false;
        return true;
    }
    if (!failureReported) writeErrorLine("sirvetu: cannot write " + where() + "; playing on without it");
    failureReported = true;
    return false;
}

bool readAutosave(CampaignState& state, AutosavePoint& point) {
    const std::optional<std::vector<uint8_t>> file = readSaveFile(autosaveFileName);
    if (!file) {
        writeErrorLine("sirvetu: no autosaved campaign in " + saveDirectory() + "; a new campaign begins");
        return false;
    }
    SaveSlot slot{};
    if (file->size() != slot.size() || !decodeAutosave(slotOf(*file, 1), state, soundOn, point)) {
        writeErrorLine("sirvetu: " + where() + " is damaged; a new campaign begins");
        return false;
    }
    return true;
}
