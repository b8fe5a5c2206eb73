// SPDX-License-Identifier: GPL-3.0-or-later
// The layer's own PNG writer, read back by libpng, which checks every chunk's
// CRC and zlib's Adler-32 as it decodes.
#include "host/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <optional>

namespace {

std::optional<std::vector<uint8_t>> decoded(const std::vector<uint8_t>& file, int width, int height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return std::nullopt;
    if (static_cast<int>(image.width) != width || static_cast<int>(image.height) != height)
        return std::nullopt;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return std::nullopt;
    return rgb;
}

std::vector<uint8_t> pattern(int width, int height) {
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>((i * 7 + i / 641) & 0xFF);
    return rgb;
}

}  // namespace

TEST(StoredPng, ReadsBackPixelForPixel) {
    struct Case {
        int width, height;
    } cases[] = {
        {1, 1},      // one stored block, shorter than its header
        {3, 2},      // rows whose length is not a multiple of four
        {640, 480},  // a screen: fifteen blocks, the last one short
        {21845, 1},  // a row one byte longer than a block, with its filter byte
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> rgb = pattern(c.width, c.height);
        const std::vector<uint8_t> file = storedPng(c.width, c.height, rgb);
        const std::optional<std::vector<uint8_t>> back = decoded(file, c.width, c.height);
        ASSERT_TRUE(back) << c.width << "x" << c.height;
        EXPECT_EQ(*back, rgb) << c.width << "x" << c.height;
    }
}

TEST(StoredPng, RefusesPixelsThatDoNotFitTheSize) {
    EXPECT_TRUE(storedPng(2, 2, std::vector<uint8_t>(11)).empty());
    EXPECT_TRUE(storedPng(0, 2, {}).empty());
    EXPECT_TRUE(storedPng(-1, -3, std::vector<uint8_t>(9)).empty());
}
