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
#include <utility>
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

void put16(std::vector<uint8_t>& out, unsigned value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t value) {
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

// One image of a Windows icon: a 32-bit bitmap with its mask, bottom row
// first, as every Windows reads it; the 256 px one as PNG, as Explorer
// expects it since Vista, so that the program does not carry 256 KB of it.
bool iconImage(const std::vector<uint8_t>& rgba, int size, std::vector<uint8_t>& image, std::string& error) {
    if (size == 256) {
        png_image png{};
        png.version = PNG_IMAGE_VERSION;
        png.width = png.height = static_cast<png_uint_32>(size);
        png.format = PNG_FORMAT_RGBA;
        png_alloc_size_t length = 0;
        if (!png_image_write_to_memory(&png, nullptr, &length, 0, rgba.data(), 0, nullptr)) {
            error = std::string("cannot compress the 256 px icon: ") + png.message;
            return false;
        }
        image.resize(length);
        if (!png_image_write_to_memory(&png, image.data(), &length, 0, rgba.data(), 0, nullptr)) {
            error = std::string("cannot compress the 256 px icon: ") + png.message;
            return false;
        }
        image.resize(length);
        return true;
    }
    const uint32_t maskRow = static_cast<uint32_t>((size + 31) / 32 * 4);
    const uint32_t bytes = static_cast<uint32_t>(size * size * 4) + maskRow * static_cast<uint32_t>(size);
    put32(image, 40);  // BITMAPINFOHEADER
    put32(image, static_cast<uint32_t>(size));
    put32(image, static_cast<uint32_t>(size * 2));  // the colours and the mask below them
    put16(image, 1);
    put16(image, 32);
    put32(image, 0);  // uncompressed
    put32(image, bytes);
    for (int i = 0; i < 4; ++i) put32(image, 0);
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            const uint8_t* p = &rgba[(static_cast<size_t>(y) * size + x) * 4];
            image.insert(image.end(), {p[2], p[1], p[0], p[3]});
        }
    }
    for (int y = size - 1; y >= 0; --y) {
        std::vector<uint8_t> row(maskRow, 0);
        for (int x = 0; x < size; ++x)
            if (rgba[(static_cast<size_t>(y) * size + x) * 4 + 3] == 0)
                row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        image.insert(image.end(), row.begin(), row.end());
    }
    return true;
}

// The Windows program's icon: every size of the desktop's in one .ico.
bool writeIco(const std::string& path, const std::vector<std::pair<int, std::vector<uint8_t>>>& icons,
              std::string& error) {
    std::vector<std::vector<uint8_t>> images(icons.size());
    for (size_t i = 0; i < icons.size(); ++i)
        if (!iconImage(icons[i].second, icons[i].first, images[i], error)) return false;
    std::vector<uint8_t> ico;
    put16(ico, 0);
    put16(ico, 1);  // an icon, not a cursor
    put16(ico, static_cast<unsigned>(icons.size()));
    uint32_t offset = static_cast<uint32_t>(6 + 16 * icons.size());
    for (size_t i = 0; i < icons.size(); ++i) {
        const int size = icons[i].first;
        ico.push_back(static_cast<uint8_t>(size == 256 ? 0 : size));  // 0 stands for 256
        ico.push_back(static_cast<uint8_t>(size == 256 ? 0 : size));
        ico.push_back(0);  // not a palette
        ico.push_back(0);
        put16(ico, 1);
        put16(ico, 32);
        put32(ico, static_cast<uint32_t>(images[i].size()));
        put32(ico, offset);
        offset += static_cast<uint32_t>(images[i].size());
    }
    for (const std::vector<uint8_t>& image : images) ico.insert(ico.end(), image.begin(), image.end());
    return writeBytes(path, ico, error);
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
    std::vector<std::pair<int, std::vector<uint8_t>>> drawnSizes;
    for (const IconSize& icon : sizes) {
        const IconBase& base = bases[icon.base];
        const std::vector<uint8_t> rgba = toRgba(drawn[icon.base], base.size, icon.size);
        // An icon file names sizes up to 256 px; larger ones are the page's.
        if (icon.size <= 256) drawnSizes.emplace_back(icon.size, rgba);
        const std::string name = std::to_string(icon.size) + "x" + std::to_string(icon.size);
        const std::string dir = args.iconDir + "/hicolor/" + name + "/apps";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (!writePng(dir + "/" + appId + ".png", rgba, icon.size, error)) return false;
        if (icon.size == windowIconSize && !args.windowIconFile.empty() &&
            !writeWindowIcon(args.windowIconFile, rgba, error))
            return false;
    }
    return args.icoFile.empty() || writeIco(args.icoFile, drawnSizes, error);
}
