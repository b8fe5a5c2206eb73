// SPDX-License-Identifier: GPL-3.0-or-later
#include "assets/picture_files.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>

#include "host/files.h"
#include "pc/graphics.h"
#include "ui/draw.h"

// Last: the calls game code must not make stop compiling here.
#include "pc/forbidden.h"

namespace {

// Sprite and picture bytes are checked before they reach the screen, a marker or the caller's
// picture. For a sprite, the two header lines are read first, then the runs are counted against
// the size they give, and only then are pixels decoded. A sprite that is only drawn goes straight
// from its runs to the screen, while the other kinds pass through a decoded Sprite and a size
// check. Failures travel up as false or nothing with the message already in `error`, so callers
// simply return.
constexpr int largestHeaderNumber = 32767;  // the original read the header into a 16-bit integer
constexpr int pictureLine = 80;

bool isBlank(uint8_t c) {
    return c == ' ' || c == '\t';
}

// "NAME: what is wrong", as the program entry prints it.
bool refuse(std::string& error, const std::string& name, const std::string& problem) {
    error = name + ": " + problem;
    // Constant, so that a bool caller can return the call itself; callers with an optional result
    // ignore it and return nullopt.
    return false;
}

// One header line: blanks, the number, then the rest of the line skipped.
// `pos` is left at the first byte of the next line.
std::optional<int> readHeaderNumber(const std::vector<uint8_t>& bytes, size_t& pos, const std::string& name,
                                    const char* what, std::string& error) {
    const size_t n = bytes.size();
    while (pos < n && isBlank(bytes[pos])) ++pos;
    long value = 0;
    size_t digits = 0;
    while (pos < n && bytes[pos] >= '0' && bytes[pos] <= '9') {
        // The value stops growing once it is past the limit, so a long row of digits cannot
        // overflow it. It reaches 327679 at most (32767 * 10 + 9), and the remaining digits are
        // just skipped.
        if (value <= largestHeaderNumber) value = value * 10 + (bytes[pos] - '0');
        ++pos;
        ++digits;
    }
    // "12 rows" passes and "12rows" does not. Digits that run up to the end of the file pass here,
    // but are refused below because the line has no end.
    const bool endsAfterDigits = pos >= n || isBlank(bytes[pos]) || bytes[pos] == '\r' || bytes[pos] == '\n';
    if (digits == 0 || !endsAfterDigits) {
        refuse(error, name, std::string("the ") + what + " line is not a number");
        return std::nullopt;
    }
    while (pos < n && bytes[pos] != '\r' && bytes[pos] != '\n') ++pos;
    if (pos >= n) {
        refuse(error, name, std::string("the file ends in the ") + what + " line");
        return std::nullopt;
    }
    // CR LF is one line end. Stopping between the two would make the LF the first byte of the next
    // header line or of the pixel data.
    if (bytes[pos] == '\r' && pos + 1 < n && bytes[pos + 1] == '\n') ++pos;
    ++pos;
    if (value < 1 || value > largestHeaderNumber) {
        refuse(error, name,
               std::string("the ") + what + " " + (value > largestHeaderNumber ? "is too large" : "is 0"));
        return std::nullopt;
    }
    return static_cast<int>(value);
}

std::string sizeText(int width, int height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// The name of the file as it is on disk, for messages.
std::string shownName(const std::string& name, const std::optional<std::string>& path) {
    return path ? std::filesystem::path(*path).filename().string() : name;
}

}  // namespace

namespace {

// A sprite file's header and where its runs start, once the runs are known
// to fill exactly stride * height pixels.
struct SpriteRuns {
    int width, height, stride;
    size_t start;
};

std::optional<SpriteRuns> checkRuns(const std::vector<uint8_t>& bytes, const std::string& name,
                                    std::string& error) {
    size_t pos = 0;
    const std::optional<int> height = readHeaderNumber(bytes, pos, name, "height", error);
    if (!height) return std::nullopt;
    const std::optional<int> width = readHeaderNumber(bytes, pos, name, "width", error);
    if (!width) return std::nullopt;
    // A width of 25 gives a stride of 26, so 13 pairs a row; with a height of 10 the runs must add
    // up to 130 pairs. By now `pos` is at the first byte after the width line.
    const SpriteRuns runs{*width, *height, (*width + 1) / 2 * 2, pos};
    const long pairsPerRow = runs.stride / 2;
    const long needed = pairsPerRow * runs.height;

    // Count first, so that a short file never makes us allocate for a header's
    // word alone: the pixels cannot outnumber what the data holds.
    long total = 0;
    // The total is in pairs, not pixels. A repeat count of 0 adds nothing but still uses up two
    // bytes, so the loop ends on such data too.
    while (total < needed) {
        if (pos + 1 >= bytes.size()) {
            refuse(error, name,
                   "the pixel data ends in row " + std::to_string(total / pairsPerRow + 1) + " of " +
                       std::to_string(runs.height));
            return std::nullopt;
        }
        total += bytes[pos];
        pos += 2;
    }
    // Only the last run read can overshoot: with 130 pairs needed and 125 counted, a run of 6
    // gives 131 and is refused. decodeRuns depends on this exact fit, as it does not test its
    // bounds inside a run.
    if (total > needed) {
        refuse(error, name, "a run goes on past the last row");
        return std::nullopt;
    }
    return runs;
}

// Each pixel in turn, row by row, stride a row: put(index, colour).
template <typename Put>
void decodeRuns(const std::vector<uint8_t>& bytes, const SpriteRuns& runs, Put put) {
    const size_t count = static_cast<size_t>(runs.stride) * static_cast<size_t>(runs.height);
    size_t out = 0;
    // The loop ends on the pixel count, not on the end of the bytes, so it needs runs that
    // checkRuns has accepted. Bytes after the last run are never read.
    for (size_t pos = runs.start; out < count; pos += 2) {
        // A pair byte of 0x2F puts colour 15 on the left and colour 2 on the right.
        const uint8_t left = bytes[pos + 1] & 15, right = static_cast<uint8_t>(bytes[pos + 1] >> 4);
        for (int i = 0; i < bytes[pos]; ++i) {
            put(out++, left);
            put(out++, right);
        }
    }
}

}  // namespace

std::optional<Sprite> parseSprite(const std::vector<uint8_t>& bytes, const std::string& name,
                                  std::string& error) {
    const std::optional<SpriteRuns> runs = checkRuns(bytes, name, error);
    if (!runs) return std::nullopt;
    Sprite sprite;
    sprite.width = runs->width;
    sprite.height = runs->height;
    sprite.stride = runs->stride;
    sprite.pixels.assign(static_cast<size_t>(sprite.stride) * static_cast<size_t>(sprite.height), 0);
    decodeRuns(bytes, *runs, [&](size_t at, uint8_t colour) { sprite.pixels[at] = colour; });
    return sprite;
}

// The upper limits keep placeSprite inside its 25 x 30 matrix, even for an odd width: 29 columns
// have a stride of 30. The lower limit of 20 gives the raid marker real pixels in all 20 rows that
// are copied out of the matrix.
bool checkSpriteForKind(const Sprite& sprite, int kind, const std::string& name, std::string& error) {
    if (kind == spriteArmy || kind == spriteFortress) {
        if (sprite.width != 30 || sprite.height != 25)
            return refuse(
                error, name,
                "the sprite is " + sizeText(sprite.width, sprite.height) + ", the marker needs 30 x 25");
    } else if (kind == spriteRaid) {
        if (sprite.width < 20 || sprite.width > 30 || sprite.height < 20 || sprite.height > 25)
            return refuse(error, name,
                          "the sprite is " + sizeText(sprite.width, sprite.height) +
                              ", the marker needs 20 x 20 up to 30 x 25");
    }
    return true;
}

std::optional<PictureBuffer> parsePicture(const std::vector<uint8_t>& bytes, const std::string& name,
                                          std::string& error) {
    if (bytes.size() < 4) {
        refuse(error, name, "the file is too short for a picture header");
        return std::nullopt;
    }
    // The reader looks at the low bytes only, but PutImage takes the whole
    // words: a high byte other than 0 would send it past the buffer.
    if (bytes[0] == 255 || bytes[1] != 0 || bytes[2] == 255 || bytes[3] != 0) {
        // The header words hold the size less one, low byte first: bytes 44 and 1 mean 44 + 256 +
        // 1 = 301. For the same reason a low byte of 255 is already one too many.
        const int width = bytes[0] + 256 * bytes[1] + 1, height = bytes[2] + 256 * bytes[3] + 1;
        refuse(error, name, "the picture is " + sizeText(width, height) + ", larger than 255 x 255");
        return std::nullopt;
    }
    const int width = bytes[0] + 1, height = bytes[2] + 1;
    const size_t size = imageSize(1, 1, width, height);
    PictureBuffer picture(size);
    // Starts at 0, not behind the header: the four header bytes belong to the buffer and count
    // towards the first 80-byte line.
    size_t pos = 0;
    for (size_t i = 0; i < size; ++i) {
        if (pos >= bytes.size()) {
            refuse(error, name,
                   "the picture ends after " + std::to_string(i) + " of " + std::to_string(size) + " bytes");
            return std::nullopt;
        }
        picture[i] = bytes[pos++];
        // True after bytes 80, 160 and so on, but not after the very last byte, so a picture whose
        // size is a multiple of 80 needs no line end there.
        if (i % pictureLine == pictureLine - 1 && i + 1 < size) {
            if (pos >= bytes.size() || bytes[pos] != '\r') {
                refuse(error, name, "line " + std::to_string(i / pictureLine + 1) + " is not 80 bytes long");
                return std::nullopt;
            }
            ++pos;
            if (pos < bytes.size() && bytes[pos] == '\n') ++pos;
        }
    }
    return picture;
}

bool loadSprite(int x, int y, const std::string& name, PictureBuffer& picture, int kind, std::string& error) {
    const std::optional<std::string> path = findDataFile(name);
    const std::string fileName = shownName(name, path);
    if (!path) return refuse(error, fileName, "the file is missing");
    const std::optional<std::vector<uint8_t>> bytes = readDataFile(name);
    if (!bytes) return refuse(error, fileName, "the file cannot be read");
    if (kind == spriteDraw) {
        // Drawn straight from the runs: the map's halves would otherwise be
        // decoded into a copy as large as themselves first.
        const std::optional<SpriteRuns> runs = checkRuns(*bytes, fileName, error);
        if (!runs) return false;
        const auto stride = static_cast<size_t>(runs->stride);
        // The index is turned back into a position: with a stride of 26, index 57 is column 5 of
        // row 2. Colour 0 leaves the screen as it is.
        decodeRuns(*bytes, *runs, [&](size_t at, uint8_t colour) {
            if (colour > 0)
                putPixel(x + static_cast<int>(at % stride), y + static_cast<int>(at / stride), colour);
        });
        return true;
    }
    const std::optional<Sprite> sprite = parseSprite(*bytes, fileName, error);
    return sprite && placeSprite(x, y, *sprite, picture, kind, fileName, error);
}

bool placeSprite(int x, int y, const Sprite& sprite, PictureBuffer& picture, int kind,
                 const std::string& name, std::string& error) {
    if (!checkSpriteForKind(sprite, kind, name, error)) return false;
    // A hand-made sprite whose pixels do not match its size draws nothing.
    if (sprite.pixels.size() != static_cast<size_t>(sprite.stride) * sprite.height) return true;
    const bool draws = kind == spriteDraw || kind == spriteArmy;
    const bool records = kind == spriteArmy || kind == spriteFortress || kind == spriteRaid;
    // The check above keeps a recorded sprite within 30 x 25.
    uint8_t matrix[25][30] = {};
    for (int row = 0; row < sprite.height; ++row) {
        for (int column = 0; column < sprite.stride; ++column) {
            const uint8_t colour = sprite.pixels[static_cast<size_t>(row) * sprite.stride + column];
            if (draws && colour > 0) putPixel(x + column, y + row, colour);
            if (records) matrix[row][column] = colour;
        }
    }

    // This has to follow the pixel loop: the army's capture then contains the sprite just drawn,
    // while the raid's holds the bare screen, as that kind draws nothing. The corners are
    // inclusive, so 30 columns from x = 80 end at 109.
    if (kind == spriteArmy || kind == spriteRaid) {
        const int right = x + sprite.width - 1, bottom = y + sprite.height - 1;
        picture.assign(imageSize(x, y, right, bottom), 0);
        getImage(x, y, right, bottom, picture.data());
    }
    if (kind == spriteArmy) std::memcpy(armyMarkerImage, matrix, sizeof armyMarkerImage);
    if (kind == spriteFortress) std::memcpy(fortressMarkerImage, matrix, sizeof fortressMarkerImage);
    if (kind == spriteRaid) {
        // Only the top 20 rows are kept, each cut to the length of a raidMarkerImage row, so a
        // sprite 25 high loses its bottom five.
        for (int row = 0; row < 20; ++row)
            std::memcpy(raidMarkerImage[row], matrix[row], sizeof raidMarkerImage[row]);
    }
    return true;
}

bool loadPicture(const std::string& baseName, PictureBuffer& picture, uint16_t& size, int& searchResult,
                 bool& loaded, std::string& error) {
    const std::string name = baseName + ".pcc";
    const std::optional<std::string> path = findDataFile(name);
    if (!path) {
        searchResult = fileNotFound;
        return true;
    }
    searchResult = 0;
    const std::string fileName = shownName(name, path);
    const std::optional<std::vector<uint8_t>> bytes = readDataFile(name);
    if (!bytes) return refuse(error, fileName, "the file cannot be read");
    std::optional<PictureBuffer> read = parsePicture(*bytes, fileName, error);
    if (!read) return false;
    // The size must be taken before the move below empties `read`.
    size = static_cast<uint16_t>(read->size());
    loaded = true;
    picture = std::move(*read);
    return true;
}
