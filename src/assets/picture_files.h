// SPDX-License-Identifier: GPL-3.0-or-later
// The game's two picture formats.
//
// A sprite file (.spr) is two text lines, the height and the width in
// decimal, each ended by CR LF, then pairs of bytes: a repeat count and a
// pixel pair (low nibble the left pixel, high nibble the right one, 0 is
// transparent). Runs go left to right and top to bottom and may carry on from
// one row into the next; the pair whose run completes the last row ends the
// data.
//
// A picture file (.pcc) is a PictureBuffer in the GetImage layout cut into
// lines of 80 bytes, each but the last followed by CR LF.
//
// Damaged files are refused rather than drawn as far as they go: the reader
// returns false or nothing and fills `error` with "NAME: what is wrong",
// which the program entry prints before it ends. What counts as damaged:
//   - a header line that is not a whole number from 1 to 32767, optionally
//     after blanks and before a blank and more text; a line may end with
//     CR LF, CR or LF;
//   - pixel data that ends before the last row is complete, or a run that goes
//     on past the last row;
//   - a sprite of another size than the marker it is recorded as: 30 x 25 for
//     the army and the fortress, 20 x 20 up to 30 x 25 for the raiding party;
//   - a picture header with a width or height above 255 (the high bytes of
//     both header words must be 0, as PutImage reads the whole words);
//   - a picture file that ends before the size its header gives, or an
//     80-byte line not followed by CR (an LF after the CR is optional).
// Bytes after the end of the pixel data are ignored in both formats.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/picture.h"

// What loadSprite does with a sprite besides reading it.
enum SpriteKind : int {
    spriteDraw = 0,      // draw it
    spriteArmy = 2,      // draw it, capture it, record it as armyMarkerImage
    spriteFortress = 3,  // record it as fortressMarkerImage only
    spriteRaid = 4,      // capture the screen under it, record it as raidMarkerImage
};

// searchResult of loadPicture when the file is not there (DOS "file not found").
constexpr int fileNotFound = 2;

// A decoded sprite. Each row holds `stride` pixels, the width rounded up to
// even: with an odd width the last pair's right pixel lies one column beyond
// the width, and it is drawn there too.
struct Sprite {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<uint8_t> pixels;  // stride * height palette indices, row by row
};

// Decoders: bytes of a file in, the picture out, or nothing and an error
// naming `name`. They draw nothing.
[[nodiscard]] std::optional<Sprite> parseSprite(const std::vector<uint8_t>& bytes, const std::string& name,
                                                std::string& error);
[[nodiscard]] std::optional<PictureBuffer> parsePicture(const std::vector<uint8_t>& bytes,
                                                        const std::string& name, std::string& error);
// The size limit of the marker a recording kind fills; false when the
// sprite does not fit it. Other kinds accept any size.
[[nodiscard]] bool checkSpriteForKind(const Sprite& sprite, int kind, const std::string& name,
                                      std::string& error);

// Acts on a decoded sprite as `kind` says, with its top-left corner at
// (x, y): draws it, records it, captures the screen into `picture` (kinds 2
// and 4 only). A recording kind that the sprite does not fit is refused as
// checkSpriteForKind refuses it, and nothing is drawn or recorded.
[[nodiscard]] bool placeSprite(int x, int y, const Sprite& sprite, PictureBuffer& picture, int kind,
                               const std::string& name, std::string& error);
// Reads `name` from the data directory, checks it and places it.
[[nodiscard]] bool loadSprite(int x, int y, const std::string& name, PictureBuffer& picture, int kind,
                              std::string& error);

// Reads baseName + ".pcc" into `picture`. A missing file is no error: it sets
// searchResult to fileNotFound and changes nothing else. Otherwise
// searchResult is 0, and a picture that reads sets size to its length and
// loaded true (a picture is at most 32644 bytes, so the heap never runs
// short of one); one that does not is refused.
[[nodiscard]] bool loadPicture(const std::string& baseName, PictureBuffer& picture, uint16_t& size,
                               int& searchResult, bool& loaded, std::string& error);
