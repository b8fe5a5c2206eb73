// SPDX-License-Identifier: GPL-3.0-or-later
// The PC speaker: one tone at a time, each one traced with its length.
#include "pc/speaker.h"

#include "pc/machine_internal.h"
#include "pc/trace_internal.h"

namespace {

struct Speaker {
    bool active = false;
    unsigned hertz = 0;
    uint64_t start = 0;
};

Speaker speaker;

}  // namespace

void silenceSpeaker() {
    if (speaker.active && runningBackend()) {
        runningBackend()->toneOff();
        recordToneCut(speaker.hertz,
                      static_cast<unsigned>((runningBackend()->now() - speaker.start + 500) / 1000));
    }
    // Runs without a backend too, so no tone is carried over into the next start.
    speaker = Speaker{};
}

void sound(unsigned hertz) {
    Backend* backend = runningBackend();
    if (!backend) return;
    // Ends the tone still sounding before its pitch and start are overwritten, so it is recorded
    // with its own length.
    if (speaker.active) noSound();
    speaker.active = true;
    speaker.hertz = hertz;
    speaker.start = backend->now();
    backend->toneOn(hertz);
    recordToneOn(hertz);
}

void noSound() {
    Backend* backend = runningBackend();
    if (!backend || !speaker.active) return;
    speaker.active = false;
    backend->toneOff();
    // Adding 500 rounds microseconds to the nearest millisecond: 1499 gives 1, 1500 gives 2.
    recordTone(speaker.hertz, static_cast<unsigned>((backend->now() - speaker.start + 500) / 1000));
}
