// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>
#include <vector>

#include "pc/backend.h"
#include "pc/mouse.h"
#include "pc/trace.h"
#include "toolkit_fixture.h"

namespace {

// Drives runMenu with scripted keys and pointer moves, and judges it by the key and selection it
// hands back, the tones it makes and the texts it draws. The input is set up before the call,
// which runs until the menu returns; small helpers supply the pointer area and layout of each
// dialog. When a script runs out while the menu still waits, ProgramExit is thrown, and some tests
// use this to show that a menu did not return. The keys handed back are 13 for Enter, 27 for Esc,
// 75 for Left and 77 for Right.
const MenuDef mainMenu = makeMenu({"Ülekanne", "Liikumised", "Ostmine", "Vaatamine", "Pass", "Valikud"});
const MenuDef transferMenu = makeMenu({"Sõdurid", "Kiviheitemasinad", "Piiramistornid", "Jätkamine"});

// What runMenu left in its last two arguments, which it both reads and writes.
struct MenuRun {
    uint8_t key;
    uint8_t selection;
};

// The pointer areas the dialogs pass.
MenuRun runPanel(uint8_t selection, uint8_t key = 0) {
    // The numbers are the left, right and top of the pointer area and the count of items. Rows are
    // 20 pixels apart, so item 3 begins at 150 + 40 = 190.
    runMenu(530, 630, 150, 6, layoutPanel, mainMenu, key, selection);
    return {key, selection};
}
MenuRun runTransfer(uint8_t selection, uint8_t key = 0) {
    // The key passed in matters: after 75 or 77 the row counts as still highlighted and is not
    // drawn again, while after 0 or 13 the menu highlights it anew.
    runMenu(90, 210, 365, 4, layoutTransfer, transferMenu, key, selection);
    return {key, selection};
}
MenuRun runBuying(uint8_t selection, uint8_t key = 0) {
    runMenu(95, 200, 325, 4, layoutBuying, transferMenu, key, selection);
    return {key, selection};
}
MenuRun runSlots(uint8_t selection, uint8_t key = 0) {
    // The slots borrow the items of the main menu, since these tests look at the key and selection
    // and not at the texts.
    runMenu(200, 340, 160, 6, layoutSaveSlots, mainMenu, key, selection);
    return {key, selection};
}

// Items drawn in `colour` since the log was cleared, in order.
std::string drawnIn(int colour) {
    // Each text is followed by a semicolon, so one comparison covers the items, their order and
    // their number. Colour 14 is the highlight and 1 an ordinary row.
    std::string rows;
    for (const TextEvent& t : textLog())
        if (t.colour == colour) rows += utf8FromCp437(t.text) + ";";
    return rows;
}

}  // namespace

using MenuTest = ToolkitTest;

TEST(MenuDefinition, ItemsAreStoredInTheCodePageAndCut) {
    const MenuDef menu = makeMenu({"Ülekanne", "Kiviheitemasinad", "Kiviheitemasinadx", "Mõhu"});
    // Ü takes two bytes in UTF-8 but one in the code page, so the length is 8 and not 9.
    // Kiviheitemasinad fills the 16 bytes of an item exactly, and the third item loses its x.
    EXPECT_EQ(menu.items[0].length, 8);
    EXPECT_EQ(static_cast<uint8_t>(menu.items[0].text[0]), 0x9A);
    EXPECT_EQ(menuItemText(menu, 2), "Kiviheitemasinad");
    EXPECT_EQ(menuItemText(menu, 3), "Kiviheitemasinad");
    EXPECT_EQ(menuItemText(menu, 4), "M\x93hu");
    // menuItemText counts from 1, unlike the items array, and a number without an item gives an
    // empty text.
    EXPECT_EQ(menuItemText(menu, 5), "");
    EXPECT_EQ(menuItemText(menu, 0), "");
    EXPECT_EQ(menuItemText(menu, 7), "");
    MenuDef damaged = menu;
    // A length beyond the room for the text must be cut to 16, not followed past the end of the
    // item.
    damaged.items[0].length = 200;
    EXPECT_EQ(menuItemText(damaged, 1).size(), 16u);
}

TEST_F(MenuTest, ItemsStandWhereTheirLayoutPutsThem) {
    // y is one row above the first item. Item 3 stands three rows of 20 below it, which for the
    // panel gives 130 + 60 = 190.
    const struct {
        MenuLayout layout;
        int x, y, horiz;
    } cases[] = {{layoutPanel, 583, 130, CenterText},      {layoutTransfer, 150, 340, CenterText},
                 {layoutBuying, 150, 300, CenterText},     {layoutBattle, 270, 230, CenterText},
                 {layoutAttackOrders, 190, 160, LeftText}, {layoutDefenceOrders, 365, 160, LeftText},
                 {layoutSaveSlots, 270, 140, CenterText}};
    for (const auto& c : cases) {
        drawMenuItem(3, 1, c.layout, "x");
        const TextEvent& t = textLog().back();
        EXPECT_EQ(t.x, c.x) << int(c.layout);
        EXPECT_EQ(t.y, c.y + 60) << int(c.layout);
        EXPECT_EQ(t.horiz, c.horiz) << int(c.layout);
        EXPECT_EQ(t.size, 1) << int(c.layout);
        EXPECT_EQ(t.colour, 1) << int(c.layout);
    }
}

TEST_F(MenuTest, ClearMenuGreysThePanelColumns) {
    fillScreen(0);
    clearMenu(6, layoutPanel);
    // The grey area includes both of its corners, (530, 150) and (635, 280); the four black points
    // lie one pixel beyond its sides.
    EXPECT_EQ(getPixel(530, 150), 7);
    EXPECT_EQ(getPixel(635, 280), 7);
    EXPECT_EQ(getPixel(529, 200), 0);
    EXPECT_EQ(getPixel(636, 200), 0);
    EXPECT_EQ(getPixel(580, 149), 0);
    EXPECT_EQ(getPixel(580, 281), 0);
}

TEST_F(MenuTest, ArrowsWrapAroundAndEachMoveClicksOnce) {
    // There is one click for each move and one for Enter: three times Down from 2 gives item 5 and
    // 4 clicks. H and P have the character codes 72 and 80, which are also the scan codes of Up
    // and Down.
    const struct {
        const char* script;
        uint8_t from, to;
        int clicks;
    } cases[] = {
        {"key Up\nkey Enter\n", 1, 6, 2},
        {"key Down\nkey Enter\n", 6, 1, 2},
        {"key Down\nkey Down\nkey Down\nkey Enter\n", 2, 5, 4},
        {"text H\ntext P\ntext P\nkey Enter\n", 3, 4, 4},  // capitals act as arrows
        {"key Enter\n", 4, 4, 1},
    };
    for (const auto& c : cases) {
        clearTrace();
        queueInput(c.script);
        const MenuRun run = runPanel(c.from);
        EXPECT_EQ(run.key, 13) << c.script;
        EXPECT_EQ(run.selection, c.to) << c.script;
        EXPECT_EQ(tonesOf(100, 1), c.clicks) << c.script;
        // The whole log has to be as long as the count of clicks, so no other tone may have
        // sounded.
        EXPECT_EQ(toneLog().size(), static_cast<size_t>(c.clicks)) << c.script;
    }
}

TEST_F(MenuTest, HighlightFollowsTheKeysAndIsRemovedOnReturn) {
    queueInput("key Up\nkey Enter\n");
    runPanel(1);
    // Up from item 1 wraps to item 6. Item 1 goes back to colour 1 when it is left, and item 6
    // when the menu returns.
    EXPECT_EQ(drawnIn(14), "Ülekanne;Valikud;");
    EXPECT_EQ(drawnIn(1), "Ülekanne;Valikud;");
    const TextEvent& last = textLog().back();
    EXPECT_EQ(last.y, 130 + 120);
    EXPECT_EQ(last.colour, 1);
}

TEST_F(MenuTest, PanelMenusIgnoreEscAndTheRightButton) {
    queueInput("key Esc\npress right\nwait 50\nrelease right\ntext x\nkey Enter\n");
    const MenuRun run = runPanel(3);
    EXPECT_EQ(run.key, 13);
    EXPECT_EQ(run.selection, 3);
    EXPECT_EQ(tonesOf(100, 1), 1);
    EXPECT_EQ(drawnIn(14), "Ostmine;");

    queueInput("key Esc\n");
    uint8_t key = 0, selection = 2;
    // Nothing follows the Esc, so a menu that ignores it runs out of input; returning with 27
    // would fail here.
    EXPECT_THROW(runMenu(530, 630, 150, 6, layoutPanel, mainMenu, key, selection), ProgramExit);
}

TEST_F(MenuTest, CancellableLayoutsEndOnEscOrTheRightButton) {
    queueInput("press right\n");
    MenuRun run = runSlots(4);
    EXPECT_EQ(run.key, 27);
    EXPECT_EQ(run.selection, 4);
    EXPECT_EQ(tonesOf(100, 1), 1);

    for (MenuLayout layout : {layoutAttackOrders, layoutDefenceOrders, layoutSaveSlots}) {
        // In the first round the right button is still down from the press above. Letting it go
        // must not end the menu, so that Esc is what does.
        queueInput("release right\nkey Esc\n");
        uint8_t key = 0, selection = 2;
        runMenu(190, 350, 180, 3, layout, transferMenu, key, selection);
        EXPECT_EQ(key, 27) << int(layout);
        EXPECT_EQ(selection, 2) << int(layout);
    }

    // Quantity dialogs read Esc and ignore it.
    queueInput("key Esc\nkey Enter\n");
    run = runTransfer(2);
    EXPECT_EQ(run.key, 13);
    EXPECT_EQ(run.selection, 2);
}

TEST_F(MenuTest, PressOnAnItemHighlightsItSilentlyAndReleaseChooses) {
    // Item 3 of the panel covers y 190..208.
    queueInput("move 580 195\npress left\nwait 20\nrelease left\n");
    const MenuRun run = runPanel(1);
    EXPECT_EQ(run.key, 13);
    EXPECT_EQ(run.selection, 3);
    // The press moves the highlight without a sound, and the single click belongs to the choice.
    EXPECT_EQ(tonesOf(100, 1), 1);
    EXPECT_EQ(drawnIn(14), "Ülekanne;Ostmine;");
    // Every show of the cursor was matched by a hide.
    EXPECT_FALSE(mouseCursorVisible());
    // One show is enough to bring the cursor back, so the menu left no surplus hide behind either.
    mouseShow();
    EXPECT_TRUE(mouseCursorVisible());
}

TEST_F(MenuTest, PointerAreaEdges) {
    // The sides 530 and 630 and the rows 150 and 268 still belong to the area. A row follows from
    // (y - 150) / 20 + 1, so 189 gives item 2 and 190 item 3. Where nothing is chosen, the
    // selection stays at the 2 it started with.
    const struct {
        int x, y;
        bool chooses;
        uint8_t selection;
    } cases[] = {
        {530, 150, true, 1},  {630, 150, true, 1},  {580, 268, true, 6},
        {580, 189, true, 2},  {580, 190, true, 3},  {529, 160, false, 2},
        {631, 160, false, 2}, {580, 149, false, 2}, {580, 269, false, 2},
    };
    for (const auto& c : cases) {
        clearTrace();
        // Release outside the items does not end the menu: a Down and Enter then do.
        queueInput("move " + std::to_string(c.x) + " " + std::to_string(c.y) +
                   "\npress left\nwait 20\nrelease left\nwait 20\n" + (c.chooses ? "" : "key Enter\n"));
        const MenuRun run = runPanel(2);
        EXPECT_EQ(run.key, 13) << c.x << "," << c.y;
        EXPECT_EQ(run.selection, c.selection) << c.x << "," << c.y;
        EXPECT_EQ(tonesOf(100, 1), 1) << c.x << "," << c.y;
    }
}

TEST_F(MenuTest, PressOnItemsReleasedOutsideKeepsTheMenuRunning) {
    // The press moves the selection from 1 to 3 and the release at (100, 100) chooses nothing, so
    // Down goes on from 3 to 4.
    queueInput("move 580 195\npress left\nwait 20\nmove 100 100\nrelease left\nkey Down\nkey Enter\n");
    const MenuRun run = runPanel(1);
    EXPECT_EQ(run.key, 13);
    EXPECT_EQ(run.selection, 4);
}

TEST_F(MenuTest, PressOutsideThenReleaseOnTheItemsChooses) {
    // The place of the release decides, not that of the press: y 215 is in the row that starts at
    // 210, item 4.
    queueInput("move 100 100\npress left\nwait 20\nmove 580 215\nwait 20\nrelease left\n");
    const MenuRun run = runPanel(1);
    EXPECT_EQ(run.key, 13);
    EXPECT_EQ(run.selection, 4);
}

TEST_F(MenuTest, HeldButtonBesideARowStepsLikeAHeldKey) {
    // Row 2 of the transfer dialog covers y 385..403; x below 75 is Left. The
    // press steps at once, the held button 400 ms later and then every 66 ms.
    queueInput("move 50 390\npress left\nwait 450\n");
    std::vector<uint64_t> returned;
    // The first call starts on row 1 and is taken to row 2 by the press. The later calls pass in
    // the 2 and 75 of the call before, so that they continue the same held button.
    for (int call = 0; call < 4; ++call) {
        clearTrace();
        const MenuRun run = runTransfer(call == 0 ? 1 : 2, call == 0 ? 0 : 75);
        returned.push_back(virtualMs());
        EXPECT_EQ(run.key, 75) << call;
        EXPECT_EQ(run.selection, 2) << call;
        EXPECT_TRUE(menuSideClick) << call;
        EXPECT_EQ(tonesOf(100, 1), 1) << call;
        // The chosen row stays highlighted and is not drawn again.
        EXPECT_EQ(drawnIn(14), call == 0 ? "Sõdurid;Kiviheitemasinad;" : "") << call;
        EXPECT_EQ(drawnIn(1), call == 0 ? "Sõdurid;" : "") << call;
    }
    EXPECT_NEAR(static_cast<double>(returned[1] - returned[0]), 400, 2);
    EXPECT_NEAR(static_cast<double>(returned[2] - returned[1]), 66, 2);
    EXPECT_NEAR(static_cast<double>(returned[3] - returned[2]), 66, 2);

    // Let go and pressed again, the button steps at once, on whichever side,
    // and waits the whole delay again.
    queueInput("release left\nwait 30\nmove 300 370\npress left\nwait 450\n");
    const uint64_t let = virtualMs();
    MenuRun run = runTransfer(2, 75);
    const uint64_t pressed = virtualMs();
    EXPECT_EQ(run.key, 77);
    EXPECT_EQ(run.selection, 1);
    // The script waits 30 ms before the press, so less than 100 shows that the step came at once
    // and not after another 400 ms.
    EXPECT_LT(pressed - let, 100u);
    run = runTransfer(run.selection, run.key);
    EXPECT_EQ(run.key, 77);
    EXPECT_NEAR(static_cast<double>(virtualMs() - pressed), 400, 2);
}

TEST_F(MenuTest, ARightButtonAlreadyDownIsIgnoredUntilLetGo) {
    // The press ends one menu; still held, it does not end the next, and a
    // press after the release does.
    queueInput("press right\n");
    EXPECT_EQ(runSlots(2).key, 27);
    // The button stays down for 300 ms of the second menu, time enough for a wrong reaction; 13
    // and item 3 show that Down and Enter ended it.
    queueInput("wait 300\nrelease right\nkey Down\nkey Enter\n");
    MenuRun run = runSlots(2);
    EXPECT_EQ(run.key, 13);
    EXPECT_EQ(run.selection, 3);
    queueInput("press right\n");
    run = runSlots(3);
    EXPECT_EQ(run.key, 27);
    EXPECT_EQ(run.selection, 3);
}

TEST_F(MenuTest, SideZonesOfTheQuantityDialogs) {
    // Transfer rows start at y 365, buying rows at 325; the last row has no sides.
    const struct {
        uint8_t layout;
        int x, y;
        uint8_t key, selection;  // key 0: the menu keeps running
    } cases[] = {
        {1, 50, 370, 75, 1}, {1, 74, 370, 75, 1},  {1, 211, 390, 77, 2}, {1, 300, 423, 77, 3},
        {2, 20, 330, 75, 1}, {2, 250, 383, 77, 3}, {1, 75, 370, 0, 1},   {1, 210, 370, 0, 1},
        {1, 50, 424, 0, 1},  {1, 50, 440, 0, 1},   {2, 250, 384, 0, 1},  {1, 50, 364, 0, 1},
    };
    for (const auto& c : cases) {
        // Each case leaves the left button down, and some end in ProgramExit, so the next one
        // needs a new start.
        restart("move " + std::to_string(c.x) + " " + std::to_string(c.y) + "\npress left\n");
        // A global that an earlier case may have set; cleared so that the checks below speak of
        // this case.
        menuSideClick = false;
        uint8_t key = 0, selection = 1;
        const MenuLayout layout = c.layout == 1 ? layoutTransfer : layoutBuying;
        const uint16_t left = c.layout == 1 ? 90 : 95, right = c.layout == 1 ? 210 : 200;
        const uint16_t top = c.layout == 1 ? 365 : 325;
        if (c.key == 0) {
            EXPECT_THROW(runMenu(left, right, top, 4, layout, transferMenu, key, selection), ProgramExit)
                << c.x << "," << c.y;
            EXPECT_FALSE(menuSideClick) << c.x << "," << c.y;
        } else {
            runMenu(left, right, top, 4, layout, transferMenu, key, selection);
            EXPECT_EQ(key, c.key) << c.x << "," << c.y;
            EXPECT_EQ(selection, c.selection) << c.x << "," << c.y;
            EXPECT_TRUE(menuSideClick) << c.x << "," << c.y;
        }
    }
}

TEST_F(MenuTest, LeftAndRightEndOnlyTheQuantityDialogs) {
    // K and M have the character codes 75 and 77, the scan codes of Left and Right, and so act as
    // these keys.
    const struct {
        const char* script;
        uint8_t key;
    } cases[] = {
        {"key Left\n", 75}, {"text K\n", 75}, {"key Right\n", 77}, {"text M\n", 77}, {"key Enter\n", 13}};
    for (const auto& c : cases) {
        clearTrace();
        queueInput(c.script);
        const MenuRun run = runBuying(3);
        EXPECT_EQ(run.key, c.key) << c.script;
        EXPECT_EQ(run.selection, 3) << c.script;
        EXPECT_FALSE(menuSideClick);
        // A Left or Right leaves the highlight for the caller's next call.
        EXPECT_EQ(drawnIn(1), c.key == 13 ? "Piiramistornid;" : "") << c.script;
    }
    // The panel passes over both K and Left, so Enter ends it with the selection still at 2.
    queueInput("text K\nkey Left\nkey Enter\n");
    const MenuRun run = runPanel(2);
    EXPECT_EQ(run.key, 13);
    EXPECT_EQ(run.selection, 2);
}

TEST_F(MenuTest, HighlightIsDrawnAgainOnlyAfterAnotherReturn) {
    queueInput("key Right\n");
    MenuRun run = runTransfer(1);
    ASSERT_EQ(run.key, 77);
    clearTrace();
    queueInput("key Down\nkey Enter\n");
    // Given the 77 back, the menu takes row 1 as still highlighted: moving down darkens row 1 and
    // lights row 2, and Enter darkens row 2.
    run = runTransfer(run.selection, run.key);
    EXPECT_EQ(run.selection, 2);
    EXPECT_EQ(drawnIn(14), "Kiviheitemasinad;");  // only after the move
    EXPECT_EQ(drawnIn(1), "Sõdurid;Kiviheitemasinad;");

    clearTrace();
    queueInput("key Enter\n");
    // This time the key passed in is 13. Row 2 went dark on that return, so it has to be lit again
    // although the selection is the same.
    run = runTransfer(run.selection, run.key);
    EXPECT_EQ(drawnIn(14), "Kiviheitemasinad;");
}

TEST_F(MenuTest, WithoutAMouseTheKeysStillWork) {
    mousePresent = false;
    // Without a mouse the pointer lines must do nothing: Up wraps from 1 to 6, whereas a working
    // press and release would have chosen item 3.
    queueInput("move 580 195\npress left\nrelease left\nkey Up\nkey Enter\n");
    const MenuRun run = runPanel(1);
    EXPECT_EQ(run.key, 13);
    EXPECT_EQ(run.selection, 6);
}
