// SPDX-License-Identifier: GPL-3.0-or-later
// The browser build has no libpng: the screenshot is the same RGB picture in
// a PNG of stored (uncompressed) deflate blocks, which every reader takes.
#include <cstdio>
#include <vector>

#include "platform/cursor.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/testing.h"

namespace {

// Builds an RGB PNG of the current screen in memory, then writes it to disk in one go.
// writeScreenshot turns framebuffer indices into palette colours, paints the mouse cursor over
// them and passes the rows to storedZlib; chunk then frames each part with its length and a
// checksum from crc32. Numbers in the PNG framing go through put32, high byte first.
uint32_t crc32(const uint8_t* data, size_t length, uint32_t crc = 0) {
    static uint32_t table[256];
    // Entry 1 is nonzero once the table is built, so it doubles as the "already filled" flag.
    if (table[1] == 0) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
    }
    crc = ~crc;
    for (size_t i = 0; i < length; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
    // The length counts the body alone, while the checksum below also covers the four type
    // letters. An empty body, as for IEND, gives length 0.
    put32(out, static_cast<uint32_t>(body.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    put32(out, crc32(&out[start], out.size() - start));
}

// A zlib stream of stored blocks.
std::vector<uint8_t> storedZlib(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> z = {0x78, 0x01};
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        // Adler-32 sums, reduced at each byte so both stay below 65521 and fit the two 16-bit
        // halves of the trailer.
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    size_t at = 0;
    // A stored block holds at most 65535 bytes: 70000 bytes become a block of 65535 with flag 0
    // and a last one of 4465 with flag 1. Testing at the end gives empty input its one final
    // block.
    do {
        const size_t n = std::min<size_t>(raw.size() - at, 65535);
        z.push_back(at + n == raw.size() ? 1 : 0);
        // Block lengths go low byte first, unlike put32, and are followed by their complement.
        z.push_back(static_cast<uint8_t>(n & 0xFF));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n & 0xFF));
        z.push_back(static_cast<uint8_t>((~n >> 8) & 0xFF));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                 raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < raw.size());
    put32(z, (b << 16) | a);
    return z;
}

}  // namespace

bool writeScreenshot(const std::string& path) {
    uint8_t colours[16][3];
    shownColours(colours);
    // Each row starts with a filter byte, left at 0 (no filter) by the zero fill, hence the + 1 in
    // the pixel offsets.
    const size_t row = size_t{screenWidth} * 3 + 1;
    std::vector<uint8_t> raw(row * screenHeight, 0);
    const uint8_t* fb = framebuffer();
    for (int y = 0; y < screenHeight; ++y) {
        for (int x = 0; x < screenWidth; ++x) {
            const uint8_t* c = colours[fb[y * screenWidth + x] & 15];
            uint8_t* out = &raw[static_cast<size_t>(y) * row + 1 + static_cast<size_t>(x) * 3];
            out[0] = c[0], out[1] = c[1], out[2] = c[2];
        }
    }
    if (mouseCursorVisible()) {
        for (int r = 0; r < cursorHeight; ++r) {
            for (int col = 0; col < cursorWidth; ++col) {
                const char c = cursorShape[r][col];
                const int x = mouseX() + col, y = mouseY() + r;
                // Spaces are transparent, and the cursor is cut off at the right and bottom edges.
                if (c == ' ' || x >= screenWidth || y >= screenHeight) continue;
                const uint8_t v = c == '#' ? 0 : 255;
                uint8_t* out = &raw[static_cast<size_t>(y) * row + 1 + static_cast<size_t>(x) * 3];
                out[0] = out[1] = out[2] = v;
            }
        }
    }
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put32(header, screenWidth);
    put32(header, screenHeight);
    // Eight bits per sample, colour type 2 (RGB), then default compression and filtering, no
    // interlacing.
    header.insert(header.end(), {8, 2, 0, 0, 0});
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", storedZlib(raw));
    chunk(png, "IEND", {});
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    // The file is closed even after a short write, and a failed close also counts as failure,
    // since buffered bytes may only reach the disk then.
    return std::fclose(file) == 0 && written;
}
