// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the toolkit at work, for a person to look at. Not part of the
// ordinary run: --gtest_also_run_disabled_tests, shots into $UI_SHOTS_DIR.
#include <cstdlib>
#include <string>

#include "program/shots.h"
#include "toolkit_fixture.h"
#include "ui/status.h"

namespace {

// Draws the toolkit's menus, windows and text on the headless screen and saves the results as PNG
// files. The tests assert only that each file was written; judging the picture is left to the
// person looking. The files go to the directory named in the environment, or to a scratch
// directory when the variable is unset.
std::string shotPath(const std::string& name) {
    const char* dir = std::getenv("UI_SHOTS_DIR");
    return (dir ? std::string(dir) : scratchDir("ui-shots")) + "/" + name;
}

void drawItems(MenuLayout layout, const MenuDef& menu, uint8_t count, uint8_t highlighted) {
    // Items count from 1, so a highlighted value of 0 would leave them all in colour 1.
    for (uint8_t i = 1; i <= count; ++i)
        drawMenuItem(i, i == highlighted ? 14 : 1, layout, menuItemText(menu, i));
}

// Something like the main screen: the map frame, the status bar, the panel.
void background() {
    fillScreen(0);
    setFillStyle(SolidFill, 7);
    bar(520, 0, 639, 479);
    drawRoundFrame(50, 50, 490, 350, 6, 30);
    setFillStyle(SolidFill, 2);
    // The fill stops at colour 6, so the frame around its seed has to be drawn first.
    floodFill(270, 200, 6);
    drawRoundFrame(50, 430, 490, 430, 6, 30);
}

}  // namespace

using ToolkitScreens = ToolkitTest;

TEST_F(ToolkitScreens, DISABLED_Menus) {
    const MenuDef panel = makeMenu({"Ülekanne", "Liikumised", "Ostmine", "Vaatamine", "Pass", "Valikud"});
    const MenuDef transfer = makeMenu({"Sõdurid", "Kiviheitemasinad", "Piiramistornid", "Jätkamine"});
    const MenuDef orders = makeMenu({"Rünnak", "Piiramine", "Ootamine", "Loobumine"});
    const MenuDef battle = makeMenu({"Taganemine", "Rünnak", "Alistumine"});
    const MenuDef slots = makeMenu({"Mäng 1", "Mäng 2", "Mäng 3", "Mäng 4", "Mäng 5", "Mäng 6"});

    background();
    clearMenu(6, layoutPanel);
    drawItems(layoutPanel, panel, 6, 2);
    showStatus(cp437("Sa saad minna ainult naabermaale"));
    ASSERT_TRUE(writeScreenshot(shotPath("layout0-panel-status.png")));

    // The layout number picks both the item positions and the file name; count may be less than
    // the menu holds, as in layout 5, which shows three of the four orders.
    const struct {
        uint8_t layout;
        int x1, y1, x2, y2;
        const MenuDef* menu;
        uint8_t count;
    } windows[] = {
        {1, 20, 300, 300, 460, &transfer, 4}, {2, 20, 260, 280, 460, &transfer, 4},
        {3, 140, 140, 400, 325, &battle, 3},  {4, 170, 110, 470, 370, &orders, 4},
        {5, 170, 110, 470, 370, &orders, 3},  {6, 180, 120, 360, 325, &slots, 6},
    };
    for (const auto& w : windows) {
        // Redrawn for each window, so that no picture carries traces of the one before.
        background();
        openWindow(w.x1, w.y1, w.x2, w.y2);
        drawItems(static_cast<MenuLayout>(w.layout), *w.menu, w.count, 2);
        // This window holds two lists at once: the first three orders are drawn again at the
        // defence positions, with item 1 highlighted instead of 2.
        if (w.layout == layoutAttackOrders) drawItems(layoutDefenceOrders, *w.menu, 3, 1);
        ASSERT_TRUE(writeScreenshot(shotPath("layout" + std::to_string(w.layout) + ".png")));
        closeWindow(w.x1, w.y1);
    }
}

TEST_F(ToolkitScreens, DISABLED_TextSizes) {
    setFillStyle(SolidFill, 3);
    bar(0, 0, 639, 479);
    const char* words[] = {"Jätkamine", "Ülekanne", "Mõhu", "Sõdurid"};
    int y = 0;
    for (uint8_t size : {uint8_t{1}, uint8_t{2}, uint8_t{4}}) {
        std::string line;
        for (const char* w : words) line += std::string(w) + " ";
        clearTextRow(10, y, textWidth(36, size), size, 7);
        drawText(10, y, 1, size, LeftText, cp437(line + "ÄÖÕäöü 0123456789"));
        // The step comes from the metrics of the size just drawn, so the larger rows move further
        // down and do not run into each other.
        y += fontMetrics[size].top + fontMetrics[size].height + 4;
    }
    drawText(10, y, 14, 10, LeftText, cp437("Mõhu"));
    // Right-aligned, so the text ends at x 630 and grows to the left.
    drawText(630, y, 4, keepSetting, RightText, cp437("Ülo"));
    ASSERT_TRUE(writeScreenshot(shotPath("text-sizes.png")));

    fillScreen(0);
    drawText(320, 20, 15, 10, CenterText, cp437("Jätkamine"));
    drawText(320, 200, 14, 10, CenterText, cp437("Sõdurid"));
    ASSERT_TRUE(writeScreenshot(shotPath("text-size10.png")));
}
