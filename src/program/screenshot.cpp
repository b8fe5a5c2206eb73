// SPDX-License-Identifier: GPL-3.0-or-later
#ifdef SIRVETU_LIBPNG
#include <png.h>
#endif

#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include "host/host.h"
#include "host/png_writer.h"
#include "pc/cursor.h"
#include "pc/graphics.h"
#include "pc/mouse.h"
#include "pc/testing.h"
#include "program/platform.h"

namespace {
// Turns the framebuffer into RGB, draws the mouse cursor over it and writes the result as a PNG.
// The observer hears the path before anything is written, so it is told even of a picture that
// then fails. With SIRVETU_LIBPNG, libpng encodes row by row into the open file; otherwise
// storedPng makes the whole picture in memory first.
std::function<void(const std::string&)> screenshotObserver;
}

void onScreenshot(std::function<void(const std::string& path)> observer) {
    screenshotObserver = std::move(observer);
}

bool writeScreenshot(const std::string& path) {
    // The frame is still the one the picture shows.
    if (screenshotObserver) screenshotObserver(path);
    uint8_t colours[16][3];
    shownColours(colours);
    std::vector<uint8_t> rgb(static_cast<size_t>(screenWidth) * screenHeight * 3);
    const uint8_t* fb = framebuffer();
    for (int i = 0; i < screenWidth * screenHeight; ++i) {
        // The mask keeps the index within the 16 colours: a byte of 0x1F reads as colour 15.
        const uint8_t* c = colours[fb[i] & 15];
        rgb[i * 3] = c[0], rgb[i * 3 + 1] = c[1], rgb[i * 3 + 2] = c[2];
    }
    if (mouseCursorVisible()) {
        for (int row = 0; row < cursorHeight; ++row) {
            for (int col = 0; col < cursorWidth; ++col) {
                char c = cursorShape[row][col];
                int x = mouseX() + col, y = mouseY() + row;
                // Blank cells let the picture show through, and cells past the right or bottom
                // edge are dropped.
                if (c == ' ' || x >= screenWidth || y >= screenHeight) continue;
                uint8_t v = c == '#' ? 0 : 255;
                size_t at = (static_cast<size_t>(y) * screenWidth + x) * 3;
                rgb[at] = rgb[at + 1] = rgb[at + 2] = v;
            }
        }
    }
#ifdef SIRVETU_LIBPNG
    FILE* file = openHostFile(path, "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports an error by jumping back here, so a failure in a later png call also ends in
    // this cleanup.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, screenWidth, screenHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < screenHeight; ++y) png_write_row(png, &rgb[static_cast<size_t>(y) * screenWidth * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
#else
    const std::vector<uint8_t> png = storedPng(screenWidth, screenHeight, rgb);
    FILE* file = openHostFile(path, "wb");
    if (!file) return false;
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    // The file is closed even after a short write, and a failed close counts as failure because
    // buffered bytes may be written only then.
    return std::fclose(file) == 0 && written;
#endif
}
