// SPDX-License-Identifier: GPL-3.0-or-later
// Usage: sirvetu-docs-map DATA_DIR LANG OUT.png
#include <cstdio>
#include <string>

#include "county_map.h"

// Passes its three arguments to writeCountyMap and exits with 0, with 1 and the reason on stderr
// if that fails, or 2 on wrong usage.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: sirvetu-docs-map DATA_DIR LANG OUT.png\n", stderr);
        return 2;
    }
    std::string error;
    if (!writeCountyMap(argv[1], argv[2], argv[3], error)) {
        std::fprintf(stderr, "sirvetu-docs-map: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
