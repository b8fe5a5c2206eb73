// SPDX-License-Identifier: GPL-3.0-or-later
// The size of the picture in the room a window or a page gives it.
#include "backends/picture_fit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Room {
    double width, height;
    bool wholeOnly;
    double scale;
    bool whole;
    int shownWidth, shownHeight;  // in the room's pixels, rounded down
};

TEST(PictureFit, TakesAWholeStepNearTheFullFitAndOtherwiseFillsTheRoom) {
    const Room rooms[] = {
        // A maximized window on a 1080p screen: twice, 99 % of the height.
        {1920, 969, false, 2, true, 1280, 960},
        // A 1366x768 laptop: once would be 62 % of the fit.
        {1366, 768, false, 1.6, false, 1024, 768},
        // A phone on its side and upright: the full fit, below once.
        {844, 390, false, 0.8125, false, 520, 390},
        {390, 844, false, 0.609375, false, 390, 292},
        {800, 640, false, 1.25, false, 800, 600},
        // Just at and just under 90 % of the fit.
        {640 * 2 / 0.9, 480 * 2 / 0.9, false, 2, true, 1280, 960},
        {640 * 2.25, 480 * 2.25, false, 2.25, false, 1440, 1080},
        // The screen's own size, and a room a hair short of three steps.
        {640, 480, false, 1, true, 640, 480},
        {1920, 1439.999, false, 3, true, 1920, 1440},
        // Whole steps only, as the player may ask: down to the step that fits,
        // but a room smaller than the screen still shrinks it.
        {1366, 768, true, 1, true, 640, 480},
        {1919, 1440, true, 2, true, 1280, 960},
        {844, 390, true, 0.8125, false, 520, 390},
    };
    for (const Room& room : rooms) {
        SCOPED_TRACE(testing::Message()
                     << room.width << "x" << room.height << (room.wholeOnly ? " whole" : ""));
        const PictureFit fit = pictureFit(room.width, room.height, room.wholeOnly);
        EXPECT_DOUBLE_EQ(fit.scale, room.scale);
        EXPECT_EQ(fit.whole, room.whole);
        EXPECT_EQ(static_cast<int>(std::floor(640 * fit.scale + 1e-9)), room.shownWidth);
        EXPECT_EQ(static_cast<int>(std::floor(480 * fit.scale + 1e-9)), room.shownHeight);
    }
}

TEST(PictureFit, AnEmptyRoomShowsTheScreenAsItIs) {
    for (const auto& [w, h] : {std::pair{0.0, 0.0}, {-5.0, 480.0}, {NAN, 100.0}}) {
        const PictureFit fit = pictureFit(w, h, false);
        EXPECT_EQ(fit.scale, 1);
        EXPECT_TRUE(fit.whole);
    }
}

TEST(PictureFit, TheSmoothStepStartsFromTheNextWholeEnlargement) {
    EXPECT_EQ(sharpPrescale(1.6), 2);
    EXPECT_EQ(sharpPrescale(4.8), 5);
    EXPECT_EQ(sharpPrescale(0.61), 1);
    EXPECT_EQ(sharpPrescale(3.0000000001), 3);
    EXPECT_EQ(sharpPrescale(1000), 16);
}

}  // namespace
