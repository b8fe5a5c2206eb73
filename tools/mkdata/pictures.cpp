// SPDX-License-Identifier: GPL-3.0-or-later
// The small pictures: the three map markers as sprites, the ship, the anchor
// and the five fight pictures as GetImage buffers.
//
// Each picture is drawn as text in art/NAME.txt, one character a pixel:
// '.' or '0' is palette index 0 (transparent in a sprite, shown in the
// background colour in a picture), '1'..'9' and 'a'..'f' the indices 1 to 15.
// Lines starting with '#' and empty lines are comments. All rows are as long
// as the first. Index 6 is the map's border colour, which the flood fills and
// the raid stop at, so no picture may use it.
#include <string>
#include <vector>

#include "mkdata.h"

namespace {

enum class Format { sprite, picture };

struct PictureSource {
    const char* art;
    const char* file;
    Format format;
    int minWidth, minHeight, maxWidth, maxHeight;
};

// The markers fill their matrices exactly; the ship and the anchor sit in a
// sea position's click box of 31 x 26; a fight picture slides inside the
// battle arena, 80 x 53 at most.
const PictureSource sources[] = {
    {"mehed.txt", "MEHED.SPR", Format::sprite, 30, 25, 30, 25},
    {"linnus.txt", "LINNUS.SPR", Format::sprite, 30, 25, 30, 25},
    {"rmehed.txt", "RMEHED.SPR", Format::sprite, 20, 20, 20, 20},
    {"ankur.txt", "ANKUR.PCC", Format::picture, 20, 16, 40, 32},
    {"laev.txt", "LAEV.PCC", Format::picture, 20, 16, 40, 32},
    {"vehkl1.txt", "VEHKL1.PCC", Format::picture, 40, 30, 80, 53},
    {"vehkl2.txt", "VEHKL2.PCC", Format::picture, 40, 30, 80, 53},
    {"vehkl3.txt", "VEHKL3.PCC", Format::picture, 40, 30, 80, 53},
    {"vehkl4.txt", "VEHKL4.PCC", Format::picture, 40, 30, 80, 53},
    {"vehkl5.txt", "VEHKL5.PCC", Format::picture, 40, 30, 80, 53},
};

int pixelValue(char c) {
    if (c == '.') return 0;
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

void appendNumberLine(std::vector<uint8_t>& out, int value) {
    for (char c : std::to_string(value)) out.push_back(static_cast<uint8_t>(c));
    out.push_back('\r');
    out.push_back('\n');
}

// Height and width lines, then runs of equal pixel pairs. A run may go on
// into the next row; runs are cut at 255 repeats.
std::vector<uint8_t> encodeSprite(const Art& art) {
    std::vector<uint8_t> out;
    appendNumberLine(out, art.height);
    appendNumberLine(out, art.width);
    std::vector<uint8_t> pairs;
    for (int row = 0; row < art.height; ++row) {
        for (int column = 0; column < art.width; column += 2) {
            const uint8_t left = art.pixels[row * art.width + column];
            const uint8_t right = column + 1 < art.width ? art.pixels[row * art.width + column + 1] : 0;
            pairs.push_back(static_cast<uint8_t>(left | right << 4));
        }
    }
    for (size_t i = 0; i < pairs.size();) {
        size_t run = 1;
        while (i + run < pairs.size() && pairs[i + run] == pairs[i] && run < 255) ++run;
        out.push_back(static_cast<uint8_t>(run));
        out.push_back(pairs[i]);
        i += run;
    }
    return out;
}

// The GetImage layout: width - 1 and height - 1 as 16-bit little-endian
// words, then each row's pixels two to a byte, the left one in the high
// nibble, a row padded to a whole byte. Written as lines of 80 bytes.
std::vector<uint8_t> encodePicture(const Art& art) {
    std::vector<uint8_t> buffer = {static_cast<uint8_t>(art.width - 1), 0,
                                   static_cast<uint8_t>(art.height - 1), 0};
    for (int row = 0; row < art.height; ++row) {
        for (int column = 0; column < art.width; column += 2) {
            const uint8_t left = art.pixels[row * art.width + column];
            const uint8_t right = column + 1 < art.width ? art.pixels[row * art.width + column + 1] : 0;
            buffer.push_back(static_cast<uint8_t>(left << 4 | right));
        }
    }
    std::vector<uint8_t> out;
    for (size_t i = 0; i < buffer.size(); ++i) {
        out.push_back(buffer[i]);
        if (i % 80 == 79 || i + 1 == buffer.size()) {
            out.push_back('\r');
            out.push_back('\n');
        }
    }
    return out;
}

}  // namespace

bool readArt(const std::string& path, Art& art, std::string& error) {
    std::string text;
    if (!readText(path, text, error)) return false;
    size_t start = 0;
    int lineNumber = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const std::string where = path + ":" + std::to_string(lineNumber) + ": ";
        if (art.height == 0) art.width = static_cast<int>(line.size());
        if (static_cast<int>(line.size()) != art.width) {
            error = where + "row is " + std::to_string(line.size()) + " pixels, the first is " +
                    std::to_string(art.width);
            return false;
        }
        for (char c : line) {
            const int value = pixelValue(c);
            if (value < 0) {
                error = where + "'" + std::string(1, c) + "' is not a pixel";
                return false;
            }
            if (value == 6) {
                error = where + "colour 6 is kept for the map's borders";
                return false;
            }
            art.pixels.push_back(static_cast<uint8_t>(value));
        }
        ++art.height;
    }
    if (art.height == 0) {
        error = path + ": no picture";
        return false;
    }
    return true;
}

bool writePictures(const MkdataArgs& args, std::string& error) {
    for (const PictureSource& source : sources) {
        const std::string path = args.artDir + "/" + source.art;
        Art art;
        if (!readArt(path, art, error)) return false;
        if (art.width < source.minWidth || art.width > source.maxWidth || art.height < source.minHeight ||
            art.height > source.maxHeight) {
            error = path + ": " + std::to_string(art.width) + " x " + std::to_string(art.height) +
                    " pixels, " + source.file + " needs " + std::to_string(source.minWidth) + " x " +
                    std::to_string(source.minHeight) + " to " + std::to_string(source.maxWidth) + " x " +
                    std::to_string(source.maxHeight);
            return false;
        }
        const std::vector<uint8_t> bytes =
            source.format == Format::sprite ? encodeSprite(art) : encodePicture(art);
        if (!writeBytes(args.outDir + "/" + source.file, bytes, error)) return false;
    }
    return true;
}
