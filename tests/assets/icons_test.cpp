// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop icons the generator draws: every hicolor size a whole-pixel
// enlargement of its drawing, the fortress marker on it as the map shows it,
// in the main screen's colours on a deliberate background.
#include <png.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <vector>

#include "assets/picture_files.h"
#include "campaign/main_screen.h"
#include "support/harness.h"

namespace {

// A square picture, row by row from the top, four bytes to a pixel in the order red, green, blue,
// alpha. In a 32 px icon the pixel (2, 1) starts at byte (32 + 2) * 4 = 136. Coordinates are not
// checked, so callers must stay inside size.
struct Icon {
    int size = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * size + x) * 4]; }
};

std::string iconPath(const std::string& dir, int size) {
    const std::string n = std::to_string(size);
    return dir + "/hicolor/" + n + "x" + n + "/apps/ee.sirvetu.Sirvetu.png";
}

// Gives nullopt for a file that cannot be read and for a picture that is not square, since Icon
// keeps a single size for both directions.
std::optional<Icon> readIcon(const std::string& path) {
    png_image image{};
    // libpng refuses an image whose version field is not set; the other fields must start as zero.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
    // Set after the header is read, because that step fills in the file's own format. The change
    // makes libpng convert whatever the file holds to RGBA, and PNG_IMAGE_SIZE below depends on it
    // too.
    image.format = PNG_FORMAT_RGBA;
    if (image.width != image.height) {
        // Needed on this path alone: png_image_finish_read releases the image itself, whether it
        // succeeds or fails.
        png_image_free(&image);
        return std::nullopt;
    }
    Icon icon;
    icon.size = static_cast<int>(image.width);
    icon.rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows packed without gaps, as Icon::at expects. No background is
    // needed because the alpha channel is kept.
    if (!png_image_finish_read(&image, nullptr, icon.rgba.data(), 0, nullptr)) return std::nullopt;
    return icon;
}

const std::string installedIcons = std::string(SIRVETU_BINARY_DIR) + "/icons";

// 48 is no multiple of 32, so it and 16 enlarge a drawing of their own.
TEST(Icons, EverySizeIsAWholePixelEnlargementOfItsDrawing) {
    // The size must be a multiple of its base, or the division below would pick the wrong pixels.
    // With 48 and 16 the factor is 3, and x = 47 is compared with x = 15 of the drawing. The 16
    // and 32 px rows compare a drawing with itself and so show just that it exists in the right
    // size.
    const struct { int size, base; } cases[] = {{16, 16}, {32, 32}, {48, 16}, {64, 32}, {128, 32}, {256, 32}};
    for (const auto& c : cases) {
        const std::optional<Icon> icon = readIcon(iconPath(installedIcons, c.size));
        const std::optional<Icon> base = readIcon(iconPath(installedIcons, c.base));
        ASSERT_TRUE(icon && base) << c.size << " px";
        ASSERT_EQ(icon->size, c.size);
        const int factor = c.size / c.base;
        int differing = 0;
        for (int y = 0; y < c.size; ++y)
            for (int x = 0; x < c.size; ++x)
                differing +=
                    !std::equal(icon->at(x, y), icon->at(x, y) + 4, base->at(x / factor, y / factor));
        EXPECT_EQ(differing, 0) << c.size << " px against " << c.base << " px x " << factor;
    }
}

// Crisp: every pixel wholly there or wholly not, the rounded corners empty,
// the tile itself filled, and only colours the main screen shows.
TEST(Icons, ATileInTheMainScreensColours) {
    // The colours come from the screen as it is really drawn, and they are copied out before the
    // headless device is stopped.
    startHeadless();
    std::string error;
    ASSERT_TRUE(mainScreen(error)) << error;
    uint8_t shown[16][3];
    shownColours(shown);
    stopHeadless();
    std::set<std::array<uint8_t, 3>> palette;
    for (const auto& c : shown) palette.insert({c[0], c[1], c[2]});

    // These two are the drawings themselves; the other sizes repeat their pixels, as the test
    // above checks.
    for (int size : {16, 32}) {
        const std::optional<Icon> icon = readIcon(iconPath(installedIcons, size));
        ASSERT_TRUE(icon) << size << " px";
        int opaque = 0, partial = 0, foreign = 0;
        std::set<std::array<uint8_t, 3>> used;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const uint8_t* p = icon->at(x, y);
                if (p[3] != 0 && p[3] != 255) ++partial;
                // The colour of a pixel that is not fully opaque is left out of both colour
                // counts.
                if (p[3] != 255) continue;
                ++opaque;
                used.insert({p[0], p[1], p[2]});
                foreign += !palette.count({p[0], p[1], p[2]});
            }
        }
        EXPECT_EQ(partial, 0) << size << " px";
        EXPECT_EQ(foreign, 0) << size << " px";
        // In whole numbers the limit is 230 of 256 pixels for the small drawing and 921 of 1024
        // for the large one, which leaves room for the empty corners.
        EXPECT_GT(opaque, size * size * 9 / 10) << size << " px";
        EXPECT_GE(used.size(), 6u) << size << " px: a picture, not a plain tile";
        for (auto [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}})
            EXPECT_EQ(icon->at(x, y)[3], 0) << size << " px, corner " << x << "," << y;
    }
}

// The 32 px drawing is the fortress marker of the map, pixel for pixel, in
// the colours it shows there.
TEST(Icons, TheFortressMarkerStandsOnTheLargeDrawing) {
    std::ifstream in(std::string(SIRVETU_DATA_DIR) + "/LINNUS.SPR", std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string error;
    const std::optional<Sprite> fortress = parseSprite(bytes, "LINNUS.SPR", error);
    ASSERT_TRUE(fortress) << error;
    startHeadless();
    ASSERT_TRUE(mainScreen(error)) << error;
    uint8_t shown[16][3];
    shownColours(shown);
    stopHeadless();
    const std::optional<Icon> icon = readIcon(iconPath(installedIcons, 32));
    ASSERT_TRUE(icon);

    // Tells whether the marker matches with its top left corner at this place. Sprite pixels are
    // colour numbers, so each is turned into RGB through the shown colours before comparing.
    const auto standsAt = [&](int left, int top) {
        for (int y = 0; y < fortress->height; ++y) {
            for (int x = 0; x < fortress->width; ++x) {
                const uint8_t index = fortress->pixels[y * fortress->stride + x];
                const uint8_t* p = icon->at(left + x, top + y);
                // Where the rounded frame cuts the marker's ground.
                if (index == 0 || p[3] == 0 || std::equal(p, p + 3, shown[outlineColour])) continue;
                if (!std::equal(p, p + 3, shown[index])) return false;
            }
        }
        return true;
    };
    int found = 0;
    // The limits keep the whole marker inside the 32 px, which Icon::at relies on. Exactly one
    // place may match: none means that the marker is missing or altered.
    for (int top = 0; top + fortress->height <= 32; ++top)
        for (int left = 0; left + fortress->width <= 32; ++left) found += standsAt(left, top);
    EXPECT_EQ(found, 1);
}

// A fortress too large for its tile, or art the generator cannot read, stops
// the build with the file named.
TEST(Icons, TheGeneratorRefusesArtThatDoesNotFit) {
    namespace fs = std::filesystem;
    // A null text means that the file is removed instead of rewritten.
    const struct {
        const char* what;
        const char* file;
        const char* text;
        const char* named;
    } cases[] = {
        {"too large", "linnus16.txt", "111111111111111\n111111111111111\n",
         "linnus16.txt: 15 x 2 pixels do not fit"},
        {"a stray character", "linnus.txt", "11x1\n", "linnus.txt:1: 'x' is not a pixel"},
        {"missing", "linnus16.txt", nullptr, "cannot read"},
    };
    for (const auto& c : cases) {
        const std::string dir = scratchDir("icon-art");
        // Each case spoils one file in its own copy, so the source art stays as it is. The copy
        // throws if a file is already there, so the directory must not hold art from an earlier
        // pass.
        fs::copy(fs::path(SIRVETU_SOURCE_DIR) / "art", dir, fs::copy_options::recursive);
        if (c.text)
            std::ofstream(fs::path(dir) / c.file, std::ios::binary | std::ios::trunc) << c.text;
        else
            fs::remove(fs::path(dir) / c.file);
        const std::string out = scratchDir("icon-out");
        // The pipe carries standard output alone, so the error output is joined to it; the message
        // looked for below would otherwise be missed.
        const std::string command =
            std::string(SIRVETU_MKDATA) + " --art " + dir + " --icons " + out + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string said;
        std::array<char, 4096> buffer;
        size_t n;
        while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) said.append(buffer.data(), n);
        // The output is read to its end first, so the generator cannot block on a full pipe.
        // pclose then waits for it and returns a wait status, not a plain exit code.
        const int status = pclose(pipe);
        // A generator killed by a signal does not count as a refusal; it must end by itself with
        // code 1.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.what << ": " << said;
        EXPECT_NE(said.find(c.named), std::string::npos) << c.what << ": " << said;
    }
}

}  // namespace
