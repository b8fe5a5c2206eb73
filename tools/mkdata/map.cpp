// SPDX-License-Identifier: GPL-3.0-or-later
// EESTI1.SPR and EESTI2.SPR: the map picture, upper 250 rows and lower 110.
#include "map.h"

#include <cstdio>

#include "mkdata.h"

// Draws the map and stores it as two run-length sprites, split after row 250. Each sprite opens
// with its row count and width as text lines, followed by byte pairs of run length and two packed
// pixels.
std::vector<uint8_t> encodeSprite(const MapPixels& pixels, int firstRow, int rowCount) {
    const std::string header = std::to_string(rowCount) + "\r\n" + std::to_string(mapWidth) + "\r\n";
    std::vector<uint8_t> out(header.begin(), header.end());
    int runPair = -1, runLength = 0;
    auto flush = [&] {
        if (runLength == 0) return;
        out.push_back(static_cast<uint8_t>(runLength));
        out.push_back(static_cast<uint8_t>(runPair));
        runLength = 0;
    };
    for (int y = firstRow; y < firstRow + rowCount; ++y) {
        for (int x = 0; x < mapWidth; x += 2) {
            const size_t i = static_cast<size_t>(y * mapWidth + x);
            // The left pixel takes the low four bits: colours 6 and 0 give 0x06, 0 and 6 give
            // 0x60.
            const int pair = (pixels[i] & 15) | ((pixels[i + 1] & 15) << 4);
            // A length must fit one byte, so 600 equal pairs become runs of 255, 255 and 90. Runs
            // carry on across row ends.
            if (pair != runPair || runLength == 255) {
                flush();
                runPair = pair;
            }
            ++runLength;
        }
    }
    flush();
    return out;
}

bool writeMap(const MkdataArgs& args, std::string& error) {
    MapPixels pixels, countyLand;
    std::string notes;
    if (!drawMap(args.artDir, pixels, countyLand, notes, error)) return false;
    if (!notes.empty()) std::fprintf(stderr, "mkdata: map: %s", notes.c_str());
    // The county raster is written raw, one byte per pixel, and only on request.
    if (!args.countyLandFile.empty() && !writeBytes(args.countyLandFile, countyLand, error)) return false;
    return writeBytes(args.outDir + "/EESTI1.SPR", encodeSprite(pixels, 0, 250), error) &&
           writeBytes(args.outDir + "/EESTI2.SPR", encodeSprite(pixels, 250, mapHeight - 250), error);
}
