// SPDX-License-Identifier: GPL-3.0-or-later
#include "county_map.h"

#include "assets/title_intro.h"
#include "campaign/main_screen.h"
#include "campaign/state.h"
#include "pc/backend.h"
#include "pc/graphics.h"
#include "program/platform.h"
#include "program/shots.h"
#include "ui/draw.h"
#include "ui/translation.h"

namespace {

// Where each county's number stands, the centre of the text on the screen:
// the fill points lie at the edge of some counties, where a number would
// seem to belong to the next one.
const Point labelCentre[countyCount + 1] = {
    {0, 0},     {85, 200},  {190, 140}, {300, 68},  {260, 112}, {335, 100}, {400, 82},  {300, 155},
    {330, 190}, {360, 190}, {415, 140}, {415, 195}, {426, 175}, {275, 250}, {410, 275},
};

// The intro loads the fortress marker and waits 30 seconds for a key; on the
// virtual clock this wait lets it run out without one.
const char* const introWait = "wait 31000\n";

bool drawCountyMap(std::string& error) {
    if (!initGraph(error) || !introScreen(error) || !mainScreen(error)) return false;
    CampaignState state{};
    newGame(state);
    for (int county = 1; county <= countyCount; ++county) paintCounty(state, county, paintFree);
    for (int county = 1; county <= countyCount; ++county) {
        const Point& at = labelCentre[county];
        drawText(at.x, at.y - 10, 1, 1, CenterText, std::to_string(county));
    }
    return true;
}

}  // namespace

bool writeCountyMap(const std::string& dataDir, const std::string& language, const std::string& png,
                    std::string& error) {
    PlatformOptions options;
    options.headless = true;
    options.dataDir = dataDir;
    options.script = introWait;
    options.scriptName = "county map";
    options.language = language;
    if (!startPlatform(options, error)) return false;
    if (!useLanguage(language)) {
        stopPlatform();
        error = "no catalogue for " + language;
        return false;
    }
    bool ok = false;
    try {
        ok = drawCountyMap(error);
    } catch (const ProgramExit&) {
        error = "the intro did not end by itself";
    }
    if (ok && !writeScreenshot(png)) {
        error = "cannot write " + png;
        ok = false;
    }
    useEstonian();
    stopPlatform();
    return ok;
}
