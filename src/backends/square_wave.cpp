// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/square_wave.h"

SquareWave::SquareWave(int sampleRate, int blockSamples)
    : rate(sampleRate > 0 ? sampleRate : 48000), block(blockSamples > 0 ? blockSamples : 512) {}

uint64_t SquareWave::sampleAt(uint64_t micros) const {
    uint64_t since = micros >= anchorMicros ? micros - anchorMicros : 0;
    return anchorSample + since / 1000000 * static_cast<uint64_t>(rate) +
           since % 1000000 * static_cast<uint64_t>(rate) / 1000000;
}

bool SquareWave::mayRest(uint64_t micros) const {
    return count == 0 && step == 0 && lastQueued == 0 && micros >= restsFrom();
}

void SquareWave::change(uint64_t micros, unsigned hertz) {
    if (hertz == lastQueued) return;
    lastChangeMicros = micros;
    // Host and device clocks drift apart, and the callback runs a block at a
    // time. A change placed two blocks ahead of what the device has taken
    // survives the callback's jitter; later changes keep their distance from
    // it. The timeline is laid anew only while all is quiet (no sound is
    // cut short or stretched) or when a change would come too late.
    uint64_t earliest = rendered + static_cast<uint64_t>(block);
    uint64_t sample = anchored ? sampleAt(micros) : 0;
    bool quiet = count == 0 && lastQueued == 0;
    bool late = sample < rendered;
    bool drifted = sample < earliest || sample > rendered + 4 * static_cast<uint64_t>(block);
    if (!anchored || late || (quiet && drifted)) {
        anchored = true;
        anchorMicros = micros;
        anchorSample = rendered + 2 * static_cast<uint64_t>(block);
        sample = anchorSample;
    }
    if (count == capacity) return;  // a flood of changes no one could hear
    if (count > 0) {
        const Change& previous = changes[(head + count - 1) % capacity];
        if (sample < previous.sample) sample = previous.sample;
    }
    changes[(head + count) % capacity] = {sample, hertz};
    ++count;
    lastQueued = hertz;
}

void SquareWave::apply(unsigned hertz) {
    // A new tone starts on the high half of its wave, so even the shortest
    // one is heard as a click; a change of pitch keeps the phase running.
    if (step == 0) phase = 0;
    if (hertz == 0) {
        step = 0;
    } else {
        uint64_t half = static_cast<uint64_t>(rate) / 2;
        if (hertz > half) hertz = static_cast<unsigned>(half);
        step = static_cast<uint32_t>((static_cast<uint64_t>(hertz) << 32) / static_cast<uint64_t>(rate));
    }
}

void SquareWave::render(int16_t* out, int samples) {
    for (int i = 0; i < samples; ++i) {
        uint64_t position = rendered + static_cast<uint64_t>(i);
        while (count > 0 && changes[head].sample <= position) {
            apply(changes[head].hertz);
            head = (head + 1) % capacity;
            --count;
        }
        if (step == 0) {
            out[i] = 0;
        } else {
            out[i] = phase < 0x80000000u ? amplitude : static_cast<int16_t>(-amplitude);
            phase += step;
        }
    }
    rendered += static_cast<uint64_t>(samples);
}
