// SPDX-License-Identifier: GPL-3.0-or-later
#include "options/saved_games.h"

#include <algorithm>
#include <optional>

#include "campaign/campaign.h"
#include "host/console.h"
#include "host/files.h"
#include "options/options.h"
#include "pc/graphics.h"
#include "pc/keyboard.h"
#include "ui/draw.h"
#include "ui/menu.h"
#include "ui/status.h"
#include "ui/translation.h"

// Last: the calls game code must not make stop compiling here.
#include "pc/forbidden.h"

namespace {

constexpr const char* saveFileName = "SEISUD.VRK";

// The message on the status line as the game has always shown it, and at
// the same moment one line on the error stream that says what is wrong.
void refuse(const char* message, const std::string& line) {
    writeErrorLine(line);
    showMessage(tr(message));
}

// As dateLabel, in the player's language.
std::string shownDate(uint8_t month, uint16_t year) {
    std::string text = monthText(month) + " " + std::to_string(year);
    if (text.size() > 16) text.resize(16);
    return text;
}

// A link under the file's name is followed only to six slots of which one
// at least is a campaign play can make: any other file there is not the
// player's saved games, whatever its length.
bool holdsSavedGames(const std::vector<uint8_t>& start) {
    if (start.size() < saveFileSize) return false;
    for (int k = 1; k <= saveSlotCount; ++k)
        if (slotProblem(slotOf(start, k)).empty()) return true;
    return false;
}

constexpr FileKind savedGamesFile{"saved-game file", holdsSavedGames, saveFileSize, false};

const char* messageFor(FileFault fault) {
    switch (fault) {
        case FileFault::oddFile:
        case FileFault::tooShort:
            return N_("Fail on vigane !");
        case FileFault::writeError:
            return N_("Salvestamine ei õnnestunud !");
        default:
            // Missing, unreadable, or held by another game past the wait: the
            // file cannot be had, which is what the game says of a missing disk.
            return N_("Ketast pole sees !");
    }
}

struct SlotFile {
    std::vector<uint8_t> bytes;  // the six slots
    std::string path;
    // The save folder has no file yet, and these are the data folder's: a
    // save makes the player's file from them.
    bool installed = false;
};

// The file's six slots, or a message on the status line and nothing.
std::optional<SlotFile> readSlots() {
    FileStatus status;
    SlotFile file;
    std::optional<std::vector<uint8_t>> bytes =
        readSaveFile(saveFileName, saveFileSize, status, savedGamesFile);
    file.path = status.path;
    if (!bytes && status.fault == FileFault::missing) {
        // The copy at the first start may have failed (a full disk). A
        // damaged installed file was told of then, and is not the start.
        bytes = readDataFile(saveFileName);
        if (bytes && !savedGamesProblem(*bytes).empty()) bytes = newSavedGames();
        file.installed = bytes.has_value();
    }
    if (!bytes) {
        refuse(messageFor(status.fault), status.path + ": " + status.reason);
        return std::nullopt;
    }
    if (file.installed) file.path = findDataFile(saveFileName).value_or(saveFileName);
    if (bytes->size() < saveFileSize) {
        refuse(N_("Fail on vigane !"), file.path + ": " + std::to_string(bytes->size()) +
                                           " bytes, where six slots need " + std::to_string(saveFileSize));
        return std::nullopt;
    }
    // Whatever follows the six slots is not part of the game's file.
    bytes->resize(saveFileSize);
    file.bytes = std::move(*bytes);
    return file;
}

// Shows the six dates and lets the player pick one: 1..6, or 0 when cancelled.
int chooseSlot(const std::vector<uint8_t>& file) {
    MenuDef labels{};
    for (int k = 1; k <= saveSlotCount; ++k) {
        uint8_t month = 0;
        uint16_t year = 0;
        slotDate(slotOf(file, k), month, year);
        const std::string label = shownDate(month, year);
        MenuItem& item = labels.items[k - 1];
        item.length = static_cast<uint8_t>(label.size());
        std::copy(label.begin(), label.end(), item.text);
        drawMenuItem(static_cast<uint8_t>(k), menuPlainColour, layoutSaveSlots, label);
    }
    uint8_t key = 0;
    uint8_t selection = 1;
    runMenu(200, 340, 160, saveSlotCount, layoutSaveSlots, labels, key, selection);
    return key == keyEsc ? 0 : selection;
}

}  // namespace

void saveGame(CampaignState& state) {
    showStatus("");
    openWindow(180, 120, 360, 325);
    drawText(270, 130, 15, 2, CenterText, tr("Salvestamine"));
    drawText(270, 290, 15, 1, CenterText, shownDate(state.month, state.year));
    std::optional<SlotFile> file = readSlots();
    const int k = file ? chooseSlot(file->bytes) : 0;
    if (k == 0) {
        closeWindow(180, 120);
        return;
    }
    setFillStyle(SolidFill, windowColour);
    bar(190, 160, 350, 285);
    // The reserved bytes stay as the slot had them.
    const SaveSlot slot = encodeSlot(state, soundOn, reservedBytes(slotOf(file->bytes, k)));
    // The other five slots are read again under the lock, as another game
    // may have saved into them while the list was open. The file is written
    // anew beside the old one and only then takes its place, so a failure
    // leaves every slot as it was.
    FileStatus status;
    if (!patchSaveFile(saveFileName, saveFileSize, static_cast<size_t>(saveSlotSize) * (k - 1),
                       std::vector<uint8_t>(slot.begin(), slot.end()),
                       file->installed ? &file->bytes : nullptr, status, savedGamesFile))
        refuse(messageFor(status.fault), status.path + " slot " + std::to_string(k) + ": " +
                                             std::to_string(state.month) + "/" + std::to_string(state.year) +
                                             " not saved: " + status.reason);
    closeWindow(180, 120);
}

void loadGame(CampaignState& state) {
    if (!confirmDialog()) return;
    showStatus("");
    openWindow(180, 120, 360, 300);
    drawText(270, 130, 15, 2, CenterText, tr("Lugemine"));
    std::optional<SlotFile> file = readSlots();
    const int k = file ? chooseSlot(file->bytes) : 0;
    if (k == 0) {
        closeWindow(180, 120);
        return;
    }
    const CampaignState old = state;
    const SaveSlot slot = slotOf(file->bytes, k);
    if (!decodeSlot(slot, state, soundOn)) {
        refuse(N_("Seis on vigane !"), file->path + " slot " + std::to_string(k) + ": " + slotProblem(slot));
        closeWindow(180, 120);
        return;
    }
    closeWindow(180, 120);
    redrawCampaign(state, old);
}
