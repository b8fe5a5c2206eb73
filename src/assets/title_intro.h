// SPDX-License-Identifier: GPL-3.0-or-later
// The title and the intro. The intro also loads every picture the campaign
// needs later, which stay loaded to the end of the run.
#pragma once

#include <cstdint>
#include <string>

#include "ui/picture.h"

extern const uint8_t introPalette[16];  // entries 1..15, EGA colour numbers

extern PictureBuffer anchorImage;
extern PictureBuffer shipImage;
extern PictureBuffer fightPictures[6];  // 1..5

void titleScreen();
// False, with the damaged file named in `error`, where a picture will not read.
[[nodiscard]] bool introScreen(std::string& error);
