// SPDX-License-Identifier: GPL-3.0-or-later
// EN.CAT from po/en.po.
#include "mkdata.h"
#include "po.h"

// Reads the translations, parses and compiles them in memory, and writes the catalogue only once
// all that has succeeded; parse and compile errors get the file's name in front.
bool writeCatalogue(const MkdataArgs& args, std::string& error) {
    std::string text;
    std::vector<PoEntry> entries;
    std::vector<uint8_t> bytes;
    if (!readText(args.poFile, text, error)) return false;
    if (!parsePo(text, entries, error) || !compileCatalogue(entries, bytes, error)) {
        error = args.poFile + ": " + error;
        return false;
    }
    return writeBytes(args.catalogueFile, bytes, error);
}
