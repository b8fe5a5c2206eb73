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

// The device may close only once it has nothing to play and nothing has
// changed for a second: not while a tone sounds however long, nor while a
// change waits to be rendered.
TEST(SquareWave, TheDeviceRestsOnlyAfterASecondOfSilence) {
    SquareWave wave(rate, block);
    // The device takes a block every 10 ms of the host's time.
    std::vector<int16_t> out(block);
    uint64_t clock = 0;
    auto runUntil = [&](uint64_t micros) {
        for (; clock < micros; clock += 1'000'000u * block / rate) wave.render(out.data(), block);
    };
    EXPECT_FALSE(wave.mayRest(999'999)) << "a device just opened stays open a second";
    EXPECT_TRUE(wave.mayRest(1'000'000));
    wave.change(2'000'000, 100);
    wave.change(2'001'000, 0);
    EXPECT_FALSE(wave.mayRest(5'000'000)) << "the click was never rendered";
    runUntil(2'100'000);
    EXPECT_FALSE(wave.mayRest(2'900'000));
    EXPECT_TRUE(wave.mayRest(3'001'000));
    runUntil(4'000'000);
    wave.change(4'000'000, 440);
    runUntil(9'000'000);
    EXPECT_FALSE(wave.mayRest(9'000'000)) << "a tone held for five seconds";
    wave.change(9'000'000, 0);
    EXPECT_FALSE(wave.mayRest(10'000'000)) << "the tone's end is not rendered yet";
    runUntil(10'000'000);
    EXPECT_FALSE(wave.mayRest(9'999'999));
    EXPECT_TRUE(wave.mayRest(10'000'000));
    // Turning off a speaker that is off changes nothing.
    wave.change(12'000'000, 0);
    EXPECT_TRUE(wave.mayRest(12'000'000));
}

// While the device is closed nothing is rendered, however long; the tones
// that wake it are heard as on a device that never slept: the first two
// blocks after it starts, each as long as it was held, with its gaps.
TEST(SquareWave, TonesThatWakeASleepingDeviceKeepTheirLengthsAndGaps) {
    struct Tone {
        uint64_t on, off;
        unsigned hertz;
    };
    const Tone tones[] = {
        {0, 25'000, 1000}, {60'000, 61'000, 100}, {64'000, 65'000, 2000}, {200'000, 300'000, 440}};
    auto play = [&](SquareWave& wave, uint64_t at) {
        for (const Tone& t : tones) {
            wave.change(at + t.on, t.hertz);
            wave.change(at + t.off, 0);
        }
        return bursts(render(wave, rate / 2));
    };
    SquareWave fresh(rate, block);
    const std::vector<Burst> heard = play(fresh, 5'000'000);
    ASSERT_EQ(heard.size(), std::size(tones));
    EXPECT_EQ(heard[0].start, 2u * block);

    SquareWave slept(rate, block);
    play(slept, 1'000'000);
    render(slept, rate);  // a second of silence, and the device closes
    // Asleep for a minute; the tones come while it opens again.
    const std::vector<Burst> woken = play(slept, 62'000'000);
    ASSERT_EQ(woken.size(), heard.size());
    for (size_t i = 0; i < heard.size(); ++i) {
        EXPECT_EQ(woken[i].start, heard[i].start) << "tone " << i;
        EXPECT_EQ(woken[i].length, heard[i].length) << "tone " << i;
        EXPECT_EQ(woken[i].length, (tones[i].off - tones[i].on) * rate / 1'000'000) << "tone " << i;
    }
}

}  // namespace
