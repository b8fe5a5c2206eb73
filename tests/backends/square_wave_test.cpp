// SPDX-License-Identifier: GPL-3.0-or-later
// The speaker's wave as the sound device gets it: every tone, however short,
// lasts its length to the sample, and the gaps between tones are kept.
#include "backends/square_wave.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int rate = 48000;
constexpr int block = 480;

struct Burst {
    size_t start, length;
};

std::vector<Burst> bursts(const std::vector<int16_t>& samples) {
    std::vector<Burst> found;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] == 0) continue;
        size_t start = i;
        while (i < samples.size() && samples[i] != 0) ++i;
        found.push_back({start, i - start});
    }
    return found;
}

std::vector<int16_t> render(SquareWave& wave, int count) {
    std::vector<int16_t> out(static_cast<size_t>(count));
    for (int at = 0; at < count; at += block) wave.render(out.data() + at, block);
    return out;
}

TEST(SquareWave, AOneMillisecondClickLastsOneMillisecond) {
    SquareWave wave(rate, block);
    wave.change(1'000'000, 100);
    wave.change(1'001'000, 0);
    auto b = bursts(render(wave, rate / 10));
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].length, 48u);
}

TEST(SquareWave, ClicksInARowStaySeparateAndKeepTheirSpacing) {
    SquareWave wave(rate, block);
    for (int i = 0; i < 5; ++i) {
        uint64_t t = 2'000'000 + 3000u * static_cast<uint64_t>(i);
        wave.change(t, 2000);
        wave.change(t + 1000, 0);
    }
    auto samples = render(wave, rate / 10);
    // A 2000 Hz wave crosses zero without a zero sample, so each click is one burst.
    auto b = bursts(samples);
    ASSERT_EQ(b.size(), 5u);
    for (size_t i = 0; i < b.size(); ++i) {
        EXPECT_EQ(b[i].length, 48u) << i;
        if (i > 0) {
            EXPECT_EQ(b[i].start - b[i - 1].start, 144u) << i;
        }
    }
}

TEST(SquareWave, TheWaveHasTheAskedPitch) {
    SquareWave wave(rate, block);
    wave.change(0, 1000);
    wave.change(20'000, 0);
    auto samples = render(wave, rate / 10);
    auto b = bursts(samples);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].length, 960u);
    int flips = 0;
    for (size_t i = b[0].start + 1; i < b[0].start + b[0].length; ++i) flips += samples[i] != samples[i - 1];
    EXPECT_NEAR(flips, 39, 1);  // 20 periods, two edges each, less the first
}

}  // namespace
