// SPDX-License-Identifier: GPL-3.0-or-later
// EGAVGA.BGI: the program's own description of the display, read by initGraph:
// the 64 colours of the EGA colour table and the palette installed at start.
#include <string>

#include "mkdata.h"

namespace {

// EGA colour number bits: 5 red low, 4 green low, 3 blue low, 2 red high,
// 1 green high, 0 blue high.
int channel(int colour, int lowBit, int highBit) {
    return 0x55 * ((colour >> lowBit) & 1) + 0xAA * ((colour >> highBit) & 1);
}

}  // namespace

Rgb egaColour(int colour) {
    return {static_cast<uint8_t>(channel(colour, 5, 2)), static_cast<uint8_t>(channel(colour, 4, 1)),
            static_cast<uint8_t>(channel(colour, 3, 0))};
}

bool writeDisplayDriver(const MkdataArgs& args, std::string& error) {
    std::string text =
        "# Sirvetu display: 640x480, 16 of the 64 EGA colours.\r\n"
        "# colour N R G B, then the palette installed by initGraph.\r\n"
        "display 640 480 16\r\n";
    for (int c = 0; c < 64; ++c) {
        const Rgb rgb = egaColour(c);
        text += "colour " + std::to_string(c) + " " + std::to_string(rgb.r) + " " + std::to_string(rgb.g) +
                " " + std::to_string(rgb.b) + "\r\n";
    }
    text += "palette 0 1 2 3 4 5 20 7 56 57 58 59 60 61 62 63\r\n";
    return writeBytes(args.outDir + "/EGAVGA.BGI", std::vector<uint8_t>(text.begin(), text.end()), error);
}
