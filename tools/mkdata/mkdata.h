// SPDX-License-Identifier: GPL-3.0-or-later
// The generator of the fifteen data files. Each writer reads its sources and
// writes its files into the output folder; the same sources give the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MkdataArgs {
    std::string artDir;
    std::string hersheyDir;
    std::string outDir;
    std::string countyLandFile;  // for the tests: the county of every map pixel
    std::string iconDir;         // the hicolor theme folder's parent
    std::string windowIconFile;  // a C++ source with the window icon's pixels
    std::string icoFile;         // every size in one Windows icon
    std::string poFile;          // a translation, po/LANG.po
    std::string catalogueFile;   // and the catalogue the game reads, LANG.CAT
};

// Each returns false with a message when a source is missing or malformed.
bool writeDisplayDriver(const MkdataArgs& args, std::string& error);  // EGAVGA.BGI
bool writeFont(const MkdataArgs& args, std::string& error);           // GOTH.CHR
bool writeMap(const MkdataArgs& args, std::string& error);            // EESTI1.SPR, EESTI2.SPR
bool writePictures(const MkdataArgs& args, std::string& error);       // MEHED, LINNUS, RMEHED, *.PCC
bool writeSaves(const MkdataArgs& args, std::string& error);          // SEISUD.VRK
// Not data files: the desktop's icons and the window's, from the fortress marker.
bool writeIcons(const MkdataArgs& args, std::string& error);
// Not one of the fifteen either: a missing catalogue leaves the game in Estonian.
bool writeCatalogue(const MkdataArgs& args, std::string& error);

struct Rgb {
    uint8_t r, g, b;
};
Rgb egaColour(int colour);  // an EGA colour number 0..63 as the display shows it

bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
bool readText(const std::string& path, std::string& text, std::string& error);

// A picture drawn as text in art/NAME.txt, one palette index a pixel.
struct Art {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // row by row
};
bool readArt(const std::string& path, Art& art, std::string& error);
