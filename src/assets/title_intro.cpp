// SPDX-License-Identifier: GPL-3.0-or-later
#include "assets/title_intro.h"

#include <string>

#include "assets/picture_files.h"
#include "pc/graphics.h"
#include "ui/draw.h"
#include "ui/pointer.h"
#include "ui/translation.h"

// Last: the calls game code must not make stop compiling here.
#include "pc/forbidden.h"

const uint8_t introPalette[16] = {0, 1, 2, 3, 4, 5, 32, 7, 56, 57, 58, 59, 60, 61, 62, 63};

PictureBuffer anchorImage;
PictureBuffer shipImage;
PictureBuffer fightPictures[6];

namespace {

void darken() {
    for (int i = 1; i <= 15; ++i) setPalette(i, 0);
}

// The title word crosses the first frame and its letters close off pockets of
// the frame's inside that the three fixed seeds cannot reach. Any pixel inside
// the frame still at 0 after them starts a fill of its own, whatever shapes the
// font gives the letters.
void fillTitlePockets() {
    constexpr int coreLeft = 150, coreRight = 480, coreY = 130, radius = 75;
    constexpr int reach = radius - 2;  // stay clear of the inner outline
    for (int y = coreY - reach; y <= coreY + reach; ++y) {
        for (int x = coreLeft - reach; x <= coreRight + reach; ++x) {
            const int dx = x < coreLeft ? coreLeft - x : (x > coreRight ? x - coreRight : 0);
            const int dy = y - coreY;
            if (dx * dx + dy * dy > reach * reach) continue;
            if (getPixel(x, y) == 0) floodFill(x, y, 14);
        }
    }
}

}  // namespace

void titleScreen() {
    darken();
    drawRoundFrame(150, 130, 480, 130, 14, 75);
    drawRoundFrame(125, 298, 505, 298, 14, 24);
    drawRoundFrame(145, 400, 485, 400, 14, 35);
    drawText(320, 50, 14, 10, CenterText, tr("Sirvetu"));

    setFillStyle(SolidFill, 1);
    constexpr int seeds[5][2] = {{151, 56}, {210, 135}, {360, 135}, {125, 275}, {156, 366}};
    for (const auto& s : seeds) floodFill(s[0], s[1], 14);
    fillTitlePockets();

    drawText(320, 276, keepSetting, 4, keepSetting, tr("Eesti muistne vabadusvõitlus"));
    drawText(320, 365, keepSetting, 6, keepSetting, tr("Tehtud Sakalas"));

    setFillStyle(SolidFill, 6);
    floodFill(0, 0, 14);

    // Only the three colours the title uses come up: yellow, blue, dark red.
    setPalette(1, 1);
    setPalette(6, 32);
    setPalette(14, 62);
    waitSeconds(15);
    wipeScreen();
}

bool introScreen(std::string& error) {
    darken();
    drawRoundFrame(80, 80, 560, 400, 6, 40);
    setFillStyle(SolidFill, 4);
    floodFill(0, 0, 6);
    setFillStyle(SolidFill, 14);
    floodFill(80, 42, 6);
    setFillStyle(SolidFill, 10);
    floodFill(37, 80, 6);

    setColor(6);
    setTextStyle(GothicFont, HorizDir, 4);
    setTextJustify(LeftText, TopText);
    // One text, so that a translation breaks its own lines; the first is indented.
    const std::string story =
        tr("On aasta 1205. Eesti kohal ripub\n"
           "sõja oht. Saksa ordurüütlid on kor-\n"
           "raldanud ristisõja Baltimaadele. Liiv-\n"
           "lased ja latgalid  on juba  alistatud.\n"
           "Sakala  maavanemale  Sirvetule on\n"
           "pandud  ülesandeks  kokku  koguda\n"
           "Eesti kaitseks sõjavägi...");
    size_t start = 0;
    for (int i = 0; i < 7 && start <= story.size(); ++i) {
        size_t end = story.find('\n', start);
        if (end == std::string::npos) end = story.size();
        outTextXY(i == 0 ? 100 : 75, 80 + 40 * i, story.substr(start, end - start));
        start = end + 1;
    }

    if (!loadSprite(80, 400, "mehed.spr", armyBackground, 2, error)) return false;
    if (!armyBackground.empty()) {
        for (int i = 1; i <= 15; ++i) putImage(80 + 30 * i, 400, armyBackground.data(), CopyPut);
    }

    for (int i = 1; i <= 15; ++i) setPalette(i, introPalette[i]);

    uint16_t size = 0;
    int searchResult = 0;
    bool loaded = false;
    if (!loadPicture("ankur", anchorImage, size, searchResult, loaded, error)) return false;
    if (!loadPicture("laev", shipImage, size, searchResult, loaded, error)) return false;
    for (uint16_t k = 1; k <= 5; ++k) {
        if (!loadPicture("vehkl" + intToText(k), fightPictures[k], size, searchResult, loaded, error))
            return false;
    }
    PictureBuffer unused;
    if (!loadSprite(550, 400, "linnus.spr", unused, 3, error)) return false;
    if (!loadSprite(510, 405, "rmehed.spr", raidBackground, 4, error)) return false;

    waitSeconds(30);
    wipeScreen();
    clearDevice();
    return true;
}
