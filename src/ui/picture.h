// SPDX-License-Identifier: GPL-3.0-or-later
// A picture in the GetImage layout (see pc/graphics.h), on the heap.
#pragma once

#include <cstdint>
#include <vector>

using PictureBuffer = std::vector<uint8_t>;
