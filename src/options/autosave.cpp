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

// A link under the name is followed only to an autosave; any other file
// there keeps what it holds, and the link gives way to the game's own file.
bool holdsAutosave(const std::vector<uint8_t>& start) {
    if (start.size() != saveSlotSize) return false;
    CampaignState state{};
    uint8_t sound = 0;
    AutosavePoint point = monthStart;
    return decodeAutosave(slotOf(start, 1), state, sound, point);
}

constexpr FileKind autosaveFile{"autosave", holdsAutosave, saveSlotSize + 1, true};

// A failure is reported once, not at every month's end while it lasts.
bool failureReported = false;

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

namespace {

struct AutosaveExtra {
    int16_t income;
    uint8_t marchCount;
    uint8_t point;
};

AutosaveExtra extraOf(const SaveSlot& slot) {
    const SlotReserved extra = reservedBytes(slot);
    return {static_cast<int16_t>(extra[0][incomeLow] | extra[0][incomeHigh] << 8), extra[0][marchCountAt],
            extra[0][pointAt]};
}

}  // namespace

std::string autosaveProblem(const SaveSlot& slot) {
    const AutosaveExtra extra = extraOf(slot);
    if (extra.income < 0 || extra.income >= incomeLimit)
        return "the next income " + std::to_string(extra.income) + " is outside 0.." +
               std::to_string(incomeLimit - 1);
    if (extra.marchCount > marchCountLimit)
        return "the march count " + std::to_string(extra.marchCount) + " is past " +
               std::to_string(marchCountLimit);
    if (extra.point > incomePaid)
        return "the point in the month " + std::to_string(extra.point) + " is neither 0 nor 1";
    return slotProblem(slot);
}

bool decodeAutosave(const SaveSlot& slot, CampaignState& state, uint8_t& sound, AutosavePoint& point) {
    if (!autosaveProblem(slot).empty()) return false;
    const AutosaveExtra extra = extraOf(slot);
    CampaignState decoded = state;
    uint8_t decodedSound = sound;
    if (!decodeSlot(slot, decoded, decodedSound)) return false;
    decoded.income = extra.income;
    decoded.marchCount = extra.marchCount;
    state = decoded;
    sound = decodedSound;
    point = static_cast<AutosavePoint>(extra.point);
    return true;
}

bool writeAutosave(const CampaignState& state, AutosavePoint point) {
    const SaveSlot slot = encodeAutosave(state, soundOn, point);
    FileStatus status;
    if (rewriteSaveFile(autosaveFileName, std::vector<uint8_t>(slot.begin(), slot.end()), status,
                        autosaveFile)) {
        failureReported = false;
        return true;
    }
    if (!failureReported)
        writeErrorLine("sirvetu: cannot write " + status.path + ": " + status.reason +
                       "; playing on without it");
    failureReported = true;
    return false;
}

bool readAutosave(CampaignState& state, AutosavePoint& point) {
    FileStatus status;
    const std::optional<std::vector<uint8_t>> file =
        readSaveFile(autosaveFileName, size_t{1} << 20, status, autosaveFile);
    if (!file && status.fault == FileFault::missing) {
        writeErrorLine("sirvetu: no autosaved campaign in " + saveDirectory() + "; a new campaign begins");
        return false;
    }
    if (!file) {
        writeErrorLine("sirvetu: " + status.path + " cannot be read: " + status.reason +
                       "; a new campaign begins");
        return false;
    }
    const std::string problem =
        file->size() != saveSlotSize
            ? std::to_string(file->size()) + " bytes where an autosave has " + std::to_string(saveSlotSize)
            : autosaveProblem(slotOf(*file, 1));
    if (!problem.empty() || !decodeAutosave(slotOf(*file, 1), state, soundOn, point)) {
        writeErrorLine("sirvetu: " + status.path + " is damaged: " + problem + "; a new campaign begins");
        return false;
    }
    return true;
}
