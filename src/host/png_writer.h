// SPDX-License-Identifier: GPL-3.0-or-later
// A PNG writer of the game's own, for builds without libpng: the image goes
// into stored (uncompressed) deflate blocks, which every PNG reader takes.
// About 900 KB for a screen; screenshots are few, so size matters less than
// one library fewer to build for the target.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The whole file for an 8-bit RGB image of `width` × `height` pixels, rows
// top down; empty when `rgb` does not hold that many pixels.
std::vector<uint8_t> storedPng(int width, int height, const std::vector<uint8_t>& rgb);

// The file for such an image: through libpng where the build has it
// (compressed), else storedPng. Empty when `rgb` does not fit.
std::vector<uint8_t> encodePng(int width, int height, const std::vector<uint8_t>& rgb);

// Writes it to `path` as the file layer writes a file of the game's own
// (host/files.h: writeOwnFile). False when it could not be put in place whole.
[[nodiscard]] bool writePngFile(const std::string& path, int width, int height,
                                const std::vector<uint8_t>& rgb);
