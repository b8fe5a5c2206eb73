// SPDX-License-Identifier: GPL-3.0-or-later
// Idle cost of the SDL backend: a menu-like screen waiting for input, polled
// as the game's menus poll it, for a fixed time. Prints the CPU share of one
// core and how long the first frame took. Options as the game's own, plus
// --seconds N, and --animate to change a pixel on every pass (a new frame is
// then due every 16 ms: the cost of presenting), and --echo to print every key
// code read and every change of the mouse.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc/backend.h"
#include "pc/cp437.h"
#include "pc/graphics.h"
#include "pc/keyboard.h"
#include "pc/mouse.h"
#include "program/command_line.h"
#include "program/platform.h"

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void drawMenu() {
    setFillStyle(SolidFill, 7);
    bar(0, 0, screenWidth - 1, screenHeight - 1);
    setColor(0);
    rectangle(200, 120, 440, 360);
    setFillStyle(SolidFill, 15);
    bar(201, 121, 439, 359);
    setTextStyle(GothicFont, HorizDir, 1);
    setTextJustify(CenterText, TopText);
    const char* items[] = {"Ülekanne", "Liikumised", "Ostmine", "Vaatamine", "Pass", "Valikud"};
    int y = 140;
    for (const char* item : items) {
        setColor(y == 140 ? 14 : 1);
        outTextXY(320, y, cp437(item));
        y += 34;
    }
}

}  // namespace

int main(int argc, char** argv) {
    auto start = std::chrono::steady_clock::now();
    std::vector<std::string> args(argv, argv + argc);
    double seconds = 10;
    bool animate = false;
    bool echo = false;
    for (size_t i = 1; i < args.size();) {
        if (args[i] == "--seconds" && i + 1 < args.size()) {
            seconds = std::atof(args[i + 1].c_str());
            args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
        } else if (args[i] == "--animate" || args[i] == "--echo") {
            (args[i] == "--echo" ? echo : animate) = true;
            args.erase(args.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    CommandLine line;
    std::string error;
    if (!parseCommandLine(args, line, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    configurePaths(line.options);
    if (!startPlatform(line.options, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    double platformAt = since(start);
    bool mouse = mouseDriverReset();
    if (!initGraph(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    double graphAt = since(start);
    drawMenu();
    if (mouse) mouseDriverShow();
    keyPressed();  // the first poll shows the first frame
    double firstFrame = since(start);

    int keys = 0;
    uint16_t lastX = 0, lastY = 0, lastButtons = 0;
    long polls = 0;
    double cpuStart = cpuSeconds();
    auto idleStart = std::chrono::steady_clock::now();
    try {
        while (since(idleStart) < seconds) {
            if (keyPressed()) {
                uint8_t code = readKey();
                if (echo) std::printf("key %d\n", code);
                ++keys;
            }
            uint16_t x, y, buttons;
            mouseDriverRead(x, y, buttons);
            if (echo && (x != lastX || y != lastY || buttons != lastButtons)) {
                std::printf("mouse %d %d %d\n", x, y, buttons);
                lastX = x;
                lastY = y;
                lastButtons = buttons;
            }
            polls += 2;
            if (animate)
                putPixel(static_cast<int>(polls / 2 % 600) + 20, 10, static_cast<int>(polls / 1200 % 16));
        }
    } catch (const ProgramExit&) {
    }
    double wall = since(idleStart);
    double cpu = cpuSeconds() - cpuStart;
    std::printf("platform started  %7.1f ms\n", platformAt * 1000);
    std::printf("graphics started  %7.1f ms\n", graphAt * 1000);
    std::printf("first frame       %7.1f ms\n", firstFrame * 1000);
    std::printf("idle %.1f s: cpu %.3f s = %.2f %% of one core, %.0f polls/s, %d keys\n", wall, cpu,
                100 * cpu / wall, static_cast<double>(polls) / wall, keys);
    if (mouse) mouseDriverHide();
    closeGraph();
    stopPlatform();
    return 0;
}
