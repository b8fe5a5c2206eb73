// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>

#include "mkdata.h"

// Turns the command line into one of three runs: a text catalogue, the icons, or the game's data
// files. The catalogue is tried first, then the icons, and the data run is what remains. Each
// writer gets the same filled-in arguments and reports failure by returning false with a message,
// which main prints before ending with 1. The two helpers here keep to that convention for whole
// files.
bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool readText(const std::string& path, std::string& text, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    // Stream buffer iterators skip no whitespace, and the binary mode leaves line endings as they
    // are; an empty file gives an empty text and still succeeds.
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

int main(int argc, char** argv) {
    MkdataArgs args;
    // Options come in pairs, so a last option without its value is never looked at. Unknown names
    // are passed over with their value, and a repeated option keeps the last one.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--art") == 0)
            args.artDir = argv[i + 1];
        else if (std::strcmp(argv[i], "--hershey") == 0)
            args.hersheyDir = argv[i + 1];
        else if (std::strcmp(argv[i], "--out") == 0)
            args.outDir = argv[i + 1];
        else if (std::strcmp(argv[i], "--county-land") == 0)
            args.countyLandFile = argv[i + 1];
        else if (std::strcmp(argv[i], "--icons") == 0)
            args.iconDir = argv[i + 1];
        else if (std::strcmp(argv[i], "--window-icon") == 0)
            args.windowIconFile = argv[i + 1];
        else if (std::strcmp(argv[i], "--ico") == 0)
            args.icoFile = argv[i + 1];
        else if (std::strcmp(argv[i], "--po") == 0)
            args.poFile = argv[i + 1];
        else if (std::strcmp(argv[i], "--catalogue") == 0)
            args.catalogueFile = argv[i + 1];
    }
    if (!args.poFile.empty() && !args.catalogueFile.empty()) {
        std::string error;
        if (writeCatalogue(args, error)) return 0;
        std::fprintf(stderr, "mkdata: %s\n", error.c_str());
        return 1;
    }
    // The icons are a run of their own: the SDL backend is compiled from one of
    // them, and it should not wait for the map.
    const bool icons = !args.artDir.empty() && !args.iconDir.empty();
    // With --art and --icons both given the icon run wins, even if --hershey and --out are there
    // too.
    if (!icons && (args.artDir.empty() || args.hersheyDir.empty() || args.outDir.empty())) {
        std::fprintf(stderr,
                     "usage: mkdata --art DIR --hershey DIR --out DIR [--county-land FILE]\n"
                     "       mkdata --art DIR --icons DIR [--window-icon FILE] [--ico FILE]\n"
                     "       mkdata --po FILE.po --catalogue FILE.CAT\n");
        return 2;
    }
    using Writer = bool (*)(const MkdataArgs&, std::string&);
    const Writer dataWriters[] = {writeDisplayDriver, writeFont, writeMap, writePictures, writeSaves};
    const Writer iconWriters[] = {writeIcons};
    std::error_code ec;
    // The error_code overload reports failure without throwing; writeIcons makes its own
    // directories.
    if (!icons) std::filesystem::create_directories(args.outDir, ec);
    // The arrays differ in length, so spans give both branches one type. The first failure ends
    // the run.
    for (Writer writer :
         icons ? std::span<const Writer>(iconWriters) : std::span<const Writer>(dataWriters)) {
        std::string error;
        if (!writer(args, error)) {
            std::fprintf(stderr, "mkdata: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
