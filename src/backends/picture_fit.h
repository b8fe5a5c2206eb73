// SPDX-License-Identifier: GPL-3.0-or-later
// How large the window and the page show the 640x480 picture in the room they
// have, 4:3 kept. Whole steps are sharpest, so one is taken wherever it is
// nearly as large as the largest picture that fits; otherwise the picture
// fills the room, enlarged by whole pixels and then smoothly the rest of the
// way, so that no row or column is dropped.
#pragma once

struct PictureFit {
    double scale = 1;    // screen pixels to the room's pixels
    bool whole = false;  // a whole step, drawn pixel for pixel
};

// A whole step is taken when it is at least this share of the largest fit.
constexpr double wholeStepShare = 0.9;

// `wholeOnly` takes the largest whole step wherever one fits (the player's
// choice); a room smaller than the screen shrinks it as it must.
PictureFit pictureFit(double roomWidth, double roomHeight, bool wholeOnly);

// The whole enlargement the smooth step starts from: at least as large as
// the picture is shown, so that the smoothing only ever shrinks.
int sharpPrescale(double scale);
