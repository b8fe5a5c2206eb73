// SPDX-License-Identifier: GPL-3.0-or-later
// The program's icon: the fortress marker on a tile of the map, the sea in
// its wave pattern above the land, framed in the map's outline colour, all in
// the colours the main screen shows. Pixel art, so every size is a whole
// multiple of one of two drawings: the marker itself on a 32 px tile, and a
// smaller fortress of its own on a 16 px tile, for the sizes 32 cannot make.
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "campaign/main_screen.h"
#include "mkdata.h"

namespace {

constexpr const char* appId = "ee.sirvetu.Sirvetu";
constexpr uint8_t transparent = 255;

struct IconBase {
    const char* art;
    int size;
    int cornerRadius;
    int landTop;  // the first row of land under the sea
    bool waves;   // at 16 px they would only be noise behind the flag
};
const IconBase bases[] = {{"linnus16.txt", 16, 2, 10, false}, {"linnus.txt", 32, 4, 20, true}};

struct IconSize {
    int size;
    int base;  // index into bases
};
// 192 and 512 are the sizes an installed web app asks for.
const IconSize sizes[] = {{16, 0}, {32, 1}, {48, 0}, {64, 1}, {128, 1}, {192, 1}, {256, 1}, {512, 1}};
constexpr int windowIconSize = 64;

// Inside the tile: a square whose corners are rounded off with `radius`.
bool insideTile(int x, int y, int size, int radius) {
    const auto cornerDistance = [&](int v) {
        if (v < radius) return radius - v;
        if (v >= size - radius) return v - (size - radius - 1);
        return 0;
    };
    const int dx = cornerDistance(x), dy = cornerDistance(y);
    return dx * dx + dy * dy <= radius * radius;
}

// Palette indices, `transparent` outside the tile.
std::vector<uint8_t> drawBase(const IconBase& base, const Art& fortress) {
    const int size = base.size;
    std::vector<uint8_t> pixels(size * size, transparent);
    const auto inside = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < size && y < size && insideTile(x, y, size, base.cornerRadius);
    };
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (!inside(x, y)) continue;
            uint8_t colour;
            if (!inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1))
                colour = outlineColour;
            else if (y >= base.landTop)
                colour = 10;  // a free county
            else
                colour =
                    base.waves && (waterPattern[y % 8] >> (7 - x % 8)) & 1 ? 1 : 9;  // 9 the map's background
            pixels[y * size + x] = colour;
        }
    }
    // Centred, its ground on the frame's bottom edge.
    const int left = (size - fortress.width) / 2;
    const int top = size - 1 - fortress.height;
    for (int y = 0; y < fortress.height; ++y) {
        for (int x = 0; x < fortress.width; ++x) {
            const uint8_t colour = fortress.pixels[y * fortress.width + x];
            uint8_t& under = pixels[(top + y) * size + left + x];
            if (colour != 0 && under != transparent && under != outlineColour) under = colour;
        }
    }
    return pixels;
}

std::vector<uint8_t> toRgba(const std::vector<uint8_t>& indices, int baseSize, int size) {
    const int factor = size / baseSize;
    std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4, 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const uint8_t index = indices[(y / factor) * baseSize + x / factor];
            if (index == transparent) continue;
            const Rgb rgb = egaColour(mapPalette[index]);
            uint8_t* out = &rgba[(static_cast<size_t>(y) * size + x) * 4];
            out[0] = rgb.r, out[1] = rgb.g, out[2] = rgb.b, out[3] = 255;
        }
    }
    return rgba;
}

bool writePng(const std::string& path, const std::vector<uint8_t>& rgba, int size, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) {
        error = "cannot write " + path + ": " + image.message;
        return false;
    }
    return true;
}

// Compiled into the SDL backend, so that the game reads no file but its
// fifteen and the window shows the same pixels as the installed icon.
bool writeWindowIcon(const std::string& path, const std::vector<uint8_t>& rgba, std::string& error) {
    std::string text =
        "// Written by tools/mkdata from art/: the window icon, RGBA, row by row.\n"
        "#include \"backends/sdl/window_icon.h\"\n\n"
        "static_assert(windowIconSize == " +
        std::to_string(windowIconSize) +
        ");\n"
        "const uint8_t windowIconPixels[windowIconSize * windowIconSize * 4] = {\n";
    char hex[8];
    for (size_t i = 0; i < rgba.size(); ++i) {
        std::snprintf(hex, sizeof hex, "0x%02x,", rgba[i]);
        text += hex;
        text += i % 16 == 15 ? "\n" : " ";
    }
    text += "};\n";
    return writeBytes(path, std::vector<uint8_t>(text.begin(), text.end()), error);
}

}  // namespace

bool writeIcons(const MkdataArgs& args, std::string& error) {
    std::vector<uint8_t> drawn[std::size(bases)];
    for (size_t i = 0; i < std::size(bases); ++i) {
        const std::string path = args.artDir + "/" + bases[i].art;
        Art fortress;
        if (!readArt(path, fortress, error)) return false;
        if (fortress.width > bases[i].size - 2 || fortress.height > bases[i].size - 2) {
            error = path + ": " + std::to_string(fortress.width) + " x " + std::to_string(fortress.height) +
                    " pixels do not fit inside the " + std::to_string(bases[i].size) + " px icon's frame";
            return false;
        }
        drawn[i] = drawBase(bases[i], fortress);
    }
    for (const IconSize& icon : sizes) {
        const IconBase& base = bases[icon.base];
        const std::vector<uint8_t> rgba = toRgba(drawn[icon.base], base.size, icon.size);
        const std::string name = std::to_string(icon.size) + "x" + std::to_string(icon.size);
        const std::string dir = args.iconDir + "/hicolor/" + name + "/apps";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (!writePng(dir + "/" + appId + ".png", rgba, icon.size, error)) return false;
        if (icon.size == windowIconSize && !args.windowIconFile.empty() &&
            !writeWindowIcon(args.windowIconFile, rgba, error))
            return false;
    }
    return true;
}
