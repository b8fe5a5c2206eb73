// SPDX-License-Identifier: GPL-3.0-or-later
// The vertical menu: where items stand, how one is drawn, and the loop that
// moves the yellow highlight with the keys or the mouse.
#include "ui/menu.h"

#include <algorithm>

#include "pc/clock.h"
#include "pc/graphics.h"
#include "pc/keyboard.h"
#include "ui/draw.h"
#include "ui/pointer.h"
#include "ui/translation.h"

// Last: the calls game code must not make stop compiling here.
#include "pc/forbidden.h"

const MenuLayoutDef menuLayouts[layoutSaveSlots + 1] = {
    {583, 130, CenterText},  // layoutPanel
    {150, 340, CenterText},  // layoutTransfer
    {150, 300, CenterText},  // layoutBuying
    {270, 230, CenterText},  // layoutBattle
    {190, 160, LeftText},    // layoutAttackOrders
    {365, 160, LeftText},    // layoutDefenceOrders
    {270, 140, CenterText},  // layoutSaveSlots
};

bool menuSideClick = false;

namespace {

const MenuLayoutDef& layoutOf(MenuLayout layout) {
    return menuLayouts[layout <= layoutSaveSlots ? layout : layoutPanel];
}

bool adjustsQuantity(MenuLayout layout) {
    return layout == layoutTransfer || layout == layoutBuying;
}
bool cancellable(MenuLayout layout) {
    return layout >= layoutAttackOrders && layout <= layoutSaveSlots;
}
bool isLeftRight(uint8_t key) {
    return key == scanCode::left || key == scanCode::right;
}

// The pointer area of a list and what happens while the left button is down on it.
struct PointerArea {
    int left, right, top, count;
    bool contains(int x, int y) const {
        return x >= left && x <= right && y >= top && y <= top + 20 * count - 2;
    }
    uint8_t rowAt(int y) const { return static_cast<uint8_t>((y - top) / 20 + 1); }
};

void highlightUnderPointer(const PointerArea& area, int y, MenuLayout layout, const MenuDef& items,
                           uint8_t& selection) {
    const uint8_t row = area.rowAt(y);
    if (row == selection) return;
    mouseHide();
    drawMenuItem(selection, menuPlainColour, layout, menuItemText(items, selection));
    selection = row;
    drawMenuItem(selection, menuHighlightColour, layout, menuItemText(items, selection));
    mouseShow();
}

// A press beside the rows acts at once and, held, again after a keyboard's
// delay and then at a keyboard's rate, by the clock: a pass of the menu takes
// whatever time the machine gives it, which made a short click worth dozens.
constexpr uint64_t sideRepeatDelay = 400;
constexpr uint64_t sideRepeatInterval = 66;  // about 15 a second

// The left press that last acted beside the rows, and when it acts again.
// They outlive runMenu, since every step returns to the dialog.
uint32_t sidePress = 0;
uint64_t sideNextStep = 0;

bool sideStepDue() {
    const uint64_t now = elapsedMilliseconds();
    if (mouseLeftPresses() != sidePress) {
        sidePress = mouseLeftPresses();
        sideNextStep = now + sideRepeatDelay;
        return true;
    }
    if (now < sideNextStep) return false;
    // A pass held up elsewhere does not make up the steps it missed.
    sideNextStep += sideRepeatInterval;
    if (sideNextStep <= now) sideNextStep = now + sideRepeatInterval;
    return true;
}

bool endsPass(uint8_t key, MenuLayout layout) {
    if (key == keyEnter || key == scanCode::up || key == scanCode::down) return true;
    if (adjustsQuantity(layout) && isLeftRight(key)) return true;
    return cancellable(layout) && key == keyEsc;
}

}  // namespace

MenuDef makeMenu(std::initializer_list<std::string_view> items) {
    MenuDef menu{};
    int slot = 0;
    for (std::string_view item : items) {
        if (slot == 6) break;
        const std::string text = tr(item);
        const size_t length = std::min<size_t>(text.size(), 16);
        menu.items[slot].length = static_cast<uint8_t>(length);
        std::copy_n(text.begin(), length, menu.items[slot].text);
        ++slot;
    }
    return menu;
}

std::string menuItemText(const MenuDef& menu, int index) {
    if (index < 1 || index > 6) return "";
    const MenuItem& item = menu.items[index - 1];
    return std::string(item.text, std::min<size_t>(item.length, 16));
}

void drawMenuItem(uint8_t index, uint8_t colour, MenuLayout layout, const std::string& text) {
    const MenuLayoutDef& place = layoutOf(layout);
    drawText(place.x, place.y + 20 * index, colour, 1, place.justify, text);
}

void drawPanelItems(const MenuDef& items, uint8_t count) {
    for (uint8_t i = 1; i <= count; ++i)
        drawMenuItem(i, menuPlainColour, layoutPanel, menuItemText(items, i));
}

void clearMenu(uint8_t count, MenuLayout layout) {
    setFillStyle(SolidFill, panelColour);
    bar(530, layoutOf(layout).y + 20, 635, layoutOf(layout).y + 30 + 20 * count);
}

void runMenu(uint16_t left, uint16_t right, uint16_t top, uint8_t count, MenuLayout layout, MenuDef items,
             uint8_t& key, uint8_t& selection) {
    count = std::clamp<uint8_t>(count, 1, 6);
    selection = std::clamp<uint8_t>(selection, 1, count);
    const PointerArea area{left, right, top, count};
    bool pressed = false;
    // A right button still down from before the menu opened has acted where
    // it was pressed (the siege's defence takes its orders back with it); it
    // counts here once it has been up.
    const uint32_t rightPressBefore = mouseRightPresses();
    for (;;) {
        const bool keepHighlight = menuSideClick || (adjustsQuantity(layout) && isLeftRight(key));
        if (!keepHighlight)
            drawMenuItem(selection, menuHighlightColour, layout, menuItemText(items, selection));
        mouseShow();
        menuSideClick = false;

        do {
            key = 0;
            if (keyPressed()) key = readKey();
            uint16_t x = 0;
            uint16_t y = 0;
            bool leftDown = false;
            bool rightDown = false;
            mouseRead(x, y, leftDown, rightDown);
            if (rightDown && mouseRightPresses() != rightPressBefore) key = keyEsc;
            if (leftDown && !pressed) pressed = true;
            if (leftDown && area.contains(x, y)) highlightUnderPointer(area, y, layout, items, selection);
            if (!leftDown && pressed) {
                if (area.contains(x, y)) key = keyEnter;
                pressed = false;
            }
            // Beside the quantity rows the held button keeps asking for more or less;
            // the last row is the dialog's way out and has no sides.
            if (adjustsQuantity(layout) && leftDown && y >= top && y <= top + 20 * count - 22 &&
                (x < 75 || x > 210)) {
                highlightUnderPointer(area, y, layout, items, selection);
                if (sideStepDue()) {
                    key = x < 75 ? scanCode::left : scanCode::right;
                    menuSideClick = true;
                }
            }
        } while (!endsPass(key, layout));

        beep(100, 1);
        mouseHide();
        const bool stillChosen = menuSideClick || (adjustsQuantity(layout) && isLeftRight(key));
        if (!stillChosen) drawMenuItem(selection, menuPlainColour, layout, menuItemText(items, selection));
        if (key == scanCode::up) selection = selection == 1 ? count : static_cast<uint8_t>(selection - 1);
        if (key == scanCode::down) selection = selection == count ? 1 : static_cast<uint8_t>(selection + 1);
        if (key == keyEnter || key == keyEsc || isLeftRight(key)) return;
    }
}
