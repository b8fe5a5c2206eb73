// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/picture_fit.h"

#include <algorithm>
#include <cmath>

#include "pc/backend.h"

PictureFit pictureFit(double roomWidth, double roomHeight, bool wholeOnly) {
    const double fit = std::min(roomWidth / screenWidth, roomHeight / screenHeight);
    if (!(fit > 0)) return {1, true};
    // A page measures its room in 64ths of a pixel: a step short of it by
    // less than one is taken to fit.
    const double slack = 1.0 / 64;
    const double step =
        std::floor(std::min((roomWidth + slack) / screenWidth, (roomHeight + slack) / screenHeight));
    if (step >= 1 && (wholeOnly || step >= wholeStepShare * fit)) return {step, true};
    return {fit, false};
}

int sharpPrescale(double scale) {
    return std::clamp(static_cast<int>(std::ceil(scale - 1e-9)), 1, 16);
}
