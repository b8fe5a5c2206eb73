// SPDX-License-Identifier: GPL-3.0-or-later
// The speaker's square wave as the audio callback renders it. The game turns
// the tone on and off at host times; each change is placed on the sample
// timeline so that the time between two changes is kept to the sample, even
// for a 1 ms click. Everything here runs under the audio device's lock.
#pragma once

#include <cstdint>

class SquareWave {
public:
    SquareWave(int sampleRate, int blockSamples);

    // The game thread: the tone becomes `hertz` (0 = silent) at host time
    // `micros`.
    void change(uint64_t micros, unsigned hertz);
    // The audio thread: the next `samples` samples.
    void render(int16_t* out, int samples);

    // A device that stays open wakes for every block, silent or not. After
    // this long with nothing to play it may close; while it is closed
    // changes wait here, and the first one after lays the timeline anew, so
    // every tone keeps its length to the sample.
    static constexpr uint64_t restAfterMicros = 1'000'000;
    // Nothing sounds or waits to, and nothing changed since restAfterMicros
    // before host time `micros`.
    bool mayRest(uint64_t micros) const;
    // When it may rest at the earliest, if nothing changes meanwhile.
    uint64_t restsFrom() const { return lastChangeMicros + restAfterMicros; }

    static constexpr int16_t amplitude = 5000;

private:
    struct Change {
        uint64_t sample;
        unsigned hertz;
    };
    static constexpr int capacity = 4096;

    uint64_t sampleAt(uint64_t micros) const;
    void apply(unsigned hertz);

    int rate;
    int block;
    Change changes[capacity] = {};
    int head = 0;  // next change to apply
    int count = 0;
    uint64_t rendered = 0;  // samples handed to the device so far
    bool anchored = false;
    uint64_t anchorMicros = 0;
    uint64_t anchorSample = 0;
    unsigned lastQueued = 0;  // the tone after every queued change
    uint64_t lastChangeMicros = 0;
    uint32_t phase = 0;
    uint32_t step = 0;
};
