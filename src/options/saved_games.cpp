#include "options/saved_games.h"

#include <algorithm>
#include <optional>

#include "options/options.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "ui/draw.h"
#include "ui/menu.h"
#include "ui/status.h"

namespace {

constexpr const char* saveFileName = "SEISUD.VRK";

// The file's six slots, or a message on the status line and nothing.
std::optional<std::vector<uint8_t>> readSlots() {
    std::optional<std::vector<uint8_t>> file = readSaveFile(saveFileName);
    if (!file) {
        showMessage(cp437("Ketast pole sees !"));
        return std::nullopt;
    }
    if (file->size() < saveFileSize) {
        showMessage(cp437("Fail on vigane !"));
        return std::nullopt;
    }
    // Whatever follows the six slots is not part of the game's file.
    file->resize(saveFileSize);
    return file;
}

// Shows the six dates and lets the player pick one: 1..6, or 0 when cancelled.
int chooseSlot(const std::vector<uint8_t>& file) {
    constexpr MenuLayout slotLayout = 6;
    MenuDef labels{};
    for (int k = 1; k <= saveSlotCount; ++k) {
        const std::string label = slotLabel(slotOf(file, k));
        MenuItem& item = labels.items[k - 1];
        item.length = static_cast<uint8_t>(label.size());
        std::copy(label.begin(), label.end(), item.text);
        drawMenuItem(static_cast<uint8_t>(k), 1, slotLayout, label);
    }
    uint8_t key = 0;
    uint8_t selection = 1;
    runMenu(200, 340, 160, saveSlotCount, slotLayout, labels, key, selection);
    return key == keyEsc ? 0 : selection;
}

}  // namespace

void saveGame(CampaignState& state) {
    showStatus("");
    openWindow(180, 120, 360, 325);
    drawText(270, 130, 15, 2, CenterText, cp437("Salvestamine"));
    drawText(270, 290, 15, 1, CenterText, dateLabel(state.month, state.year));
    std::optional<std::vector<uint8_t>> file = readSlots();
    const int k = file ? chooseSlot(*file) : 0;
    if (k == 0) {
        closeWindow(180, 120);
        return;
    }
    setFillStyle(SolidFill, 3);
    bar(190, 160, 350, 285);
    // The reserved bytes stay as the slot had them.
    const SaveSlot slot = encodeSlot(state, soundOn, reservedBytes(slotOf(*file, k)));
    std::copy(slot.begin(), slot.end(), file->begin() + saveSlotSize * (k - 1));
    // The file is written anew beside the old one and only then takes its
    // place, so a failure leaves every slot as it was.
    if (!writeSaveFile(saveFileName, *file)) showMessage(cp437("Salvestamine ei õnnestunud !"));
    closeWindow(180, 120);
}

void loadGame(CampaignState& state) {
    if (!confirmDialog()) return;
    showStatus("");
    openWindow(180, 120, 360, 300);
    drawText(270, 130, 15, 2, CenterText, cp437("Lugemine"));
    std::optional<std::vector<uint8_t>> file = readSlots();
    const int k = file ? chooseSlot(*file) : 0;
    if (k == 0) {
        closeWindow(180, 120);
        return;
    }
    const CampaignState old = state;
    if (!decodeSlot(slotOf(*file, k), state, soundOn)) {
        showMessage(cp437("Seis on vigane !"));
        closeWindow(180, 120);
        return;
    }
    closeWindow(180, 120);
    redrawCampaign(state, old);
}
