// SPDX-License-Identifier: GPL-3.0-or-later
// The vertical menu of short words: item placement, drawing and selection.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

struct MenuItem {
    uint8_t length;
    char text[16];
};

struct MenuDef {
    MenuItem items[6];
};

// Items given in UTF-8 Estonian, stored in code page 437 in the current
// language and cut to 16 characters.
MenuDef makeMenu(std::initializer_list<std::string_view> items);
std::string menuItemText(const MenuDef& menu, int index);  // index 1..6

// Where a menu's items stand and which keys end it.
enum MenuLayout : uint8_t {
    layoutPanel,          // the right-hand panel
    layoutTransfer,       // troop transfer: left and right move one unit
    layoutBuying,         // buying: left and right sell and buy
    layoutBattle,         // the field battle's list
    layoutAttackOrders,   // siege, first orders; Esc cancels from here on
    layoutDefenceOrders,  // siege, second orders
    layoutSaveSlots,      // saved-game slots
};

struct MenuLayoutDef {
    int x;
    int y;
    uint8_t justify;
};
extern const MenuLayoutDef menuLayouts[layoutSaveSlots + 1];

// The caller draws a menu's items plain; the menu highlights the selection,
// and a dialog marks an item whose action runs.
constexpr uint8_t menuPlainColour = 1;
constexpr uint8_t menuHighlightColour = 14;
constexpr uint8_t menuRunningColour = 4;

extern bool menuSideClick;

void drawMenuItem(uint8_t index, uint8_t colour, MenuLayout layout, const std::string& text);
void clearMenu(uint8_t count, MenuLayout layout);
void runMenu(uint16_t left, uint16_t right, uint16_t top, uint8_t count, MenuLayout layout, MenuDef items,
             uint8_t& key, uint8_t& selection);

// The ground of the screen around the map and of the right-hand panel, which
// clearMenu restores.
constexpr uint8_t panelColour = 7;

// The menus of the right-hand panel (the main menu and those that take its
// place) share one pointer area.
constexpr uint16_t panelMenuLeft = 530;
constexpr uint16_t panelMenuRight = 630;
constexpr uint16_t panelMenuTop = 150;

void drawPanelItems(const MenuDef& items, uint8_t count);  // in the plain colour

// Runs a panel menu from its first item, whose items the caller has drawn,
// hands every choice to `act` until it answers false, then clears the panel.
template <typename Act>
void runPanelMenu(const MenuDef& items, uint8_t count, uint8_t& key, uint8_t& selection, Act act) {
    selection = 1;
    do {
        runMenu(panelMenuLeft, panelMenuRight, panelMenuTop, count, layoutPanel, items, key, selection);
    } while (act(selection));
    clearMenu(count, layoutPanel);
}
