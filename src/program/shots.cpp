// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/shots.h"

#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include "host/files.h"
#include "host/png_writer.h"
#include "pc/machine.h"
#include "pc/screen_image.h"
#include "program/testing.h"

namespace {

// Writes the screen as a PNG, the reported state as text and a hash of the screen, each to a path
// the caller gives. The screenshot observer runs before the PNG is made, so it hears the path even
// when the write fails. Both text files go through writeText.
std::function<void(const std::string&)> screenshotObserver;

// Binary, so that a file is the same on every host.
bool writeText(const std::string& path, const std::string& text) {
    FileStatus status;
    return writeOwnFile(path, std::vector<uint8_t>(text.begin(), text.end()), status);
}

}  // namespace

void onScreenshot(std::function<void(const std::string& path)> observer) {
    screenshotObserver = std::move(observer);
}

bool writeScreenshot(const std::string& path) {
    // The frame is still the one the picture shows.
    if (screenshotObserver) screenshotObserver(path);
    return writePngFile(path, screenWidth, screenHeight, screenRgb(machineScreen()));
}

bool writeStateDump(const std::string& path) {
    return writeText(path, reportedState() + "\n");
}

std::string screenHashLine() {
    char text[40];
    // Padded to 16 digits, the line is 8 + 16 + 1 = 25 characters, which fits the buffer with its
    // final null.
    std::snprintf(text, sizeof text, "fnv1a64 %016llx\n",
                  static_cast<unsigned long long>(screenHash(machineScreen())));
    return text;
}

bool writeScreenHash(const std::string& path) {
    return writeText(path, screenHashLine());
}
