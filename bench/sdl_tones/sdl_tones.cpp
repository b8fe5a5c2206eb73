// SPDX-License-Identifier: GPL-3.0-or-later
// Plays a row of tones through the SDL backend into SDL's disk audio driver
// and reads the samples back: each tone's length and pitch as heard, against
// the time the game held it (its delay). The row is played twice, with a
// silence between in which the sound device sleeps; the disk driver makes its
// file anew when the device opens again, so what is read back is the second
// row, played by a device that woke for it. Needs a display (xvfb-run).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pc/clock.h"
#include "pc/speaker.h"
#include "program/platform.h"

namespace {

struct Tone {
    unsigned hertz;
    unsigned milliseconds;
    unsigned gapAfter;
};

// Clicks of the shortest length, a quick row of them, and longer notes.
const Tone tones[] = {
    {100, 1, 60},   {2000, 1, 3},   {2000, 1, 3}, {2000, 1, 3},  {2000, 1, 60},
    {1000, 20, 40}, {440, 100, 40}, {50, 5, 60},  {4000, 2, 60},
};

}  // namespace

int main() {
    std::string file = "/tmp/sirvetu-tones-" + std::to_string(getpid()) + ".raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    PlatformOptions options;
    options.window = true;
    options.saveDir = "/tmp";
    std::string error;
    if (!startPlatform(options, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    delay(300);  // the sound device opens beside the window
    for (int row = 0; row < 2; ++row) {
        for (const Tone& t : tones) {
            sound(t.hertz);
            delay(t.milliseconds);
            noSound();
            delay(t.gapAfter);
        }
        delay(row == 0 ? 2500 : 100);
    }
    stopPlatform();

    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(file.c_str());
    const auto* samples = reinterpret_cast<const int16_t*>(bytes.data());
    size_t count = bytes.size() / 2;
    const double rate = 48000;  // what the backend asks for; the disk driver takes it
    // A tone is a run of samples that are not silent; the gaps between the
    // tones above are all longer than any half wave.
    size_t index = 0, i = 0;
    std::printf("%-6s %-9s %-12s %-10s\n", "hertz", "held ms", "heard ms", "heard hertz");
    while (i < count && index < std::size(tones)) {
        while (i < count && samples[i] == 0) ++i;
        if (i == count) break;
        size_t start = i, flips = 0;
        while (i < count && samples[i] != 0) {
            if (i > start && (samples[i] > 0) != (samples[i - 1] > 0)) ++flips;
            ++i;
        }
        double ms = static_cast<double>(i - start) * 1000 / rate;
        double hertz = static_cast<double>(flips + 1) / 2 / (ms / 1000);
        const Tone& t = tones[index++];
        if (flips == 0) {
            std::printf("%-6u %-9u %-12.2f - (within one half wave)\n", t.hertz, t.milliseconds, ms);
        } else {
            std::printf("%-6u %-9u %-12.2f %.0f\n", t.hertz, t.milliseconds, ms, hertz);
        }
    }
    if (index < std::size(tones)) {
        std::printf("only %zu of %zu tones heard\n", index, std::size(tones));
        return 1;
    }
    // A device that never slept kept the first row in its file too.
    while (i < count && samples[i] == 0) ++i;
    std::printf(i < count ? "the sound device did not sleep between the rows\n"
                          : "the sound device slept between the rows and woke for these\n");
    return 0;
}
