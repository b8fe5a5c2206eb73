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

// Writes such an image to `path`: through libpng where the build has it
// (compressed), else as storedPng. False when the file could not be written
// whole.
[[nodiscard]] bool writePngFile(const std::string& path, int width, int height,
                                const std::vector<uint8_t>& rgb);
