// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/png_writer.h"

#ifdef SIRVETU_LIBPNG
#include <png.h>
#endif

#include <algorithm>
#include <array>
#include <csetjmp>

#include "host/files.h"

namespace {

// The CRC of PNG chunks and zlib's Adler-32, both as their standards give them.
const std::array<uint32_t, 256>& crcTable() {
    // Built by the lambda on the first call and kept for later ones.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            // One step for each bit, lowest first. For n = 128, seven shifts bring c to 1, and the
            // eighth leaves 0xEDB88320 as the entry.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

uint32_t crc(const uint8_t* data, size_t length) {
    uint32_t c = 0xFFFFFFFFu;
    // The low byte of the running value, mixed with the data byte, picks the table entry, which
    // replaces eight single-bit steps.
    for (size_t i = 0; i < length; ++i) c = crcTable()[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

uint32_t adler32(const std::vector<uint8_t>& data) {
    uint32_t a = 1, b = 0;
    for (uint8_t byte : data) {
        // Reducing at each byte keeps both sums below 65536, so the halves joined at the end
        // cannot overlap. A single zero byte gives a = 1 and b = 1, hence 0x00010001.
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

void putBigEndian(std::vector<uint8_t>& out, uint32_t value) {
    // Highest byte first: 800 goes out as 00 00 03 20.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// The array of five is a four-letter literal with its terminating null, which is not copied.
void putChunk(std::vector<uint8_t>& out, const char (&type)[5], const std::vector<uint8_t>& body) {
    putBigEndian(out, static_cast<uint32_t>(body.size()));
    // Marks the place after the length, because the CRC covers the type and the body but not the
    // length field.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    putBigEndian(out, crc(out.data() + start, out.size() - start));
}

}  // namespace

std::vector<uint8_t> storedPng(int width, int height, const std::vector<uint8_t>& rgb) {
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    // A negative width makes rowBytes a huge wrapped value, but the sign tests come first and
    // return before it is used.
    if (width <= 0 || height <= 0 || rgb.size() != rowBytes * static_cast<size_t>(height)) return {};
    // Each row behind filter type 0, none.
    std::vector<uint8_t> raw;
    raw.reserve((rowBytes + 1) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        const auto row = rgb.begin() + static_cast<std::ptrdiff_t>(rowBytes * static_cast<size_t>(y));
        raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(rowBytes));
    }
    // zlib: deflate with a 32 KiB window, no dictionary, blocks of at most
    // 65535 stored bytes.
    std::vector<uint8_t> zlib = {0x78, 0x01};
    // An image of 200 by 110 has rows of 601 bytes with the filter byte, 66110 in all, and so
    // takes two blocks: 65535 bytes, then 575.
    for (size_t at = 0; at < raw.size() || at == 0;) {
        const size_t length = std::min<size_t>(raw.size() - at, 65535);
        const bool last = at + length == raw.size();
        // The lowest bit marks the final block, and the two type bits above it stay 0 for stored
        // data.
        zlib.push_back(last ? 1 : 0);
        zlib.push_back(static_cast<uint8_t>(length & 0xFF));
        zlib.push_back(static_cast<uint8_t>(length >> 8));
        // The length is followed by its complement, both low byte first: 575 is written 3F 02 C0
        // FD.
        zlib.push_back(static_cast<uint8_t>(~length & 0xFF));
        zlib.push_back(static_cast<uint8_t>((~length >> 8) & 0xFF));
        zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                    raw.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
        if (last) break;
    }
    // Taken over the rows before they were cut into blocks, and stored highest byte first, unlike
    // the block lengths.
    putBigEndian(zlib, adler32(raw));

    std::vector<uint8_t> header;
    putBigEndian(header, static_cast<uint32_t>(width));
    putBigEndian(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, adaptive filters, no interlace
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // IHDR has to be the first chunk and IEND, which has no body, the last.
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", zlib);
    putChunk(png, "IEND", {});
    return png;
}

#ifdef SIRVETU_LIBPNG
namespace {

// libpng calls this with each piece of output; the I/O pointer is the vector that encodePng
// registered.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Given explicitly because libpng's default flush would treat the I/O pointer as a FILE*.
void noFlush(png_structp /*png*/) {}

}  // namespace
#endif

std::vector<uint8_t> encodePng(int width, int height, const std::vector<uint8_t>& rgb) {
    if (width <= 0 || height <= 0 ||
        rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3)
        return {};
#ifdef SIRVETU_LIBPNG
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports an error by jumping back to setjmp, which then returns nonzero and leads into
    // this cleanup. A failed creation takes the same way, without reaching setjmp.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, noFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows go in from top to bottom, after the header and before png_write_end.
    for (int y = 0; y < height; ++y)
        png_write_row(png, &rgb[static_cast<size_t>(y) * static_cast<size_t>(width) * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
#else
    return storedPng(width, height, rgb);
#endif
}

bool writePngFile(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
    const std::vector<uint8_t> png = encodePng(width, height, rgb);
    FileStatus status;
    // An empty result means the size was refused or encoding failed, and then no file is written.
    // The caller gets only the yes or no, not the status.
    return !png.empty() && writeOwnFile(path, png, status);
}
