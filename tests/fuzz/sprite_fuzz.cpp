// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a sprite file: decoded, checked against every kind and placed
// at the screen's corners, where drawing and capturing are clipped.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/picture_files.h"
#include "pc/graphics.h"
#include "ui/draw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    std::string error;
    const std::optional<Sprite> parsed = parseSprite(bytes, "FUZZ.SPR", error);
    if (!parsed) {
        if (error.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    const Sprite& sprite = *parsed;
    if (sprite.width < 1 || sprite.height < 1 || sprite.stride < sprite.width || sprite.stride % 2 != 0 ||
        sprite.pixels.size() != static_cast<size_t>(sprite.stride) * sprite.height)
        __builtin_trap();
    for (uint8_t pixel : sprite.pixels)
        if (pixel > 15) __builtin_trap();
    const int places[][2] = {{0, 0}, {625, 470}, {-15, -12}, {320, 240}};
    for (int kind : {0, 2, 3, 4, 1}) {
        if (!checkSpriteForKind(sprite, kind, "FUZZ.SPR", error)) continue;
        // A large sprite drawn four times over is slow and finds nothing new.
        if (kind == 0 && sprite.pixels.size() > 100000) continue;
        for (const auto& place : places) {
            PictureBuffer picture;
            if (!placeSprite(place[0], place[1], sprite, picture, kind, "FUZZ.SPR", error)) __builtin_trap();
            if ((kind == 2 || kind == 4) &&
                picture.size() != imageSize(0, 0, sprite.width - 1, sprite.height - 1))
                __builtin_trap();
        }
    }
    return 0;
}
