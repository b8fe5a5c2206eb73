// SPDX-License-Identifier: GPL-3.0-or-later
// A campaign screen on the headless backend: the map drawn, the counties
// painted, the army marker and a state of a new game.
#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "campaign/main_screen.h"
#include "campaign/state.h"
#include "pc/backend.h"
#include "pc/trace.h"
#include "support/harness.h"
#include "ui/draw.h"
#include "ui/pointer.h"
#include "ui/status.h"

// Colour of the stand-in army marker: no fill of the map uses it.
constexpr int markerColour = 13;

class CampaignScreen : public ::testing::Test {
protected:
    CampaignState state{};

    void TearDown() override { finish(); }

    // The screen as the campaign shows it after the first month's menu was
    // cleared: map, counties, army marker, empty status line.
    void start(const std::string& script, uint32_t seed = 1) {
        finish();
        running_ = true;
        std::memcpy(savedMarker_, armyMarkerImage, sizeof armyMarkerImage);
        std::memset(armyMarkerImage, markerColour, sizeof armyMarkerImage);
        soundOn = 1;
        startHeadless(script, seed);
        mouseReset();
        std::string error;
        ASSERT_TRUE(mainScreen(error)) << error;
        newGame(state);
        showStatus("");
        clearTrace();
    }

    void paintMap() {
        for (int c = 1; c <= countyCount; ++c) paintCounty(state, c, state.counties[c].owner);
        if (state.armyCounty >= 1 && state.armyCounty <= countyCount && !state.armyOnShips) {
            const Point& at = armyMarkerPos[state.armyCounty];
            drawArmyMarker(at.x + 20, at.y + 20);
        }
    }

    // Runs `body` until it returns or the script runs out; true if it returned.
    static bool runToEnd(const std::function<void()>& body) {
        try {
            body();
            return true;
        } catch (const ProgramExit&) {
            return false;
        }
    }

    static std::vector<uint8_t> screen() {
        return std::vector<uint8_t>(framebuffer(), framebuffer() + screenWidth * screenHeight);
    }

    static int countColour(int x1, int y1, int x2, int y2, int colour) {
        int n = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) n += getPixel(x, y) == colour;
        return n;
    }

    // Logged texts drawn at exactly this place, oldest first.
    static std::vector<TextEvent> textsAt(int x, int y) {
        std::vector<TextEvent> found;
        for (const TextEvent& e : textLog())
            if (e.x == x && e.y == y) found.push_back(e);
        return found;
    }

    void finish() {
        if (!running_) return;
        running_ = false;
        std::memcpy(armyMarkerImage, savedMarker_, sizeof armyMarkerImage);
        stopHeadless();
    }

private:
    bool running_ = false;
    uint8_t savedMarker_[25][30]{};
};
