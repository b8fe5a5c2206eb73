// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a picture file: decoded, and a picture that is accepted must
// hold exactly what its header says, so PutImage and GetImage stay inside it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/picture_files.h"
#include "pc/graphics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    std::string error;
    const std::optional<PictureBuffer> parsed = parsePicture(bytes, "FUZZ.PCC", error);
    if (!parsed) {
        if (error.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    const PictureBuffer& picture = *parsed;
    if (picture.size() < 4) __builtin_trap();
    const int width = (picture[0] | picture[1] << 8) + 1, height = (picture[2] | picture[3] << 8) + 1;
    if (width > 255 || height > 255 || picture.size() != imageSize(1, 1, width, height)) __builtin_trap();
    // Exactly the size of the picture, so ASan sees any read past its end.
    for (int mode : {CopyPut, XORPut}) {
        putImage(600, 440, picture.data(), mode);
        putImage(-100, -100, picture.data(), mode);
    }
    std::vector<uint8_t> back(picture.size());
    getImage(600, 440, 600 + width - 1, 440 + height - 1, back.data());
    return 0;
}
