// SPDX-License-Identifier: GPL-3.0-or-later
// The speaker's sound device. SDL's audio thread wakes for every block while
// a device is open, with or without anything to play, so the device sleeps
// through silence: it closes after a second with nothing to play and opens
// again for the next tone. It opens and closes on a thread of its own, since
// either can take a while (finding out that a machine has no sound card can
// take a tenth of a second), and the game's tones wait in the wave meanwhile.
#pragma once

#include <SDL.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "backends/square_wave.h"

class SoundDevice {
public:
    // `hostMicros` is the host's clock in microseconds, the one tones are timed on.
    explicit SoundDevice(std::function<uint64_t()> hostMicros);
    ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    // The game thread: the tone becomes `hertz` (0 = silent) now. Tones
    // before the device first opened are not heard.
    void change(unsigned hertz);

private:
    void run();
    bool openDevice(bool first);
    void closeDevice(std::unique_lock<std::mutex>& lock);

    std::function<uint64_t()> now;
    std::mutex mutex;  // the wave and the device's state; taken before SDL's own lock
    std::condition_variable wake;
    std::unique_ptr<SquareWave> wave;
    SDL_AudioSpec audio{};  // what the device took the first time
    SDL_AudioDeviceID device = 0;
    bool ready = false;     // the device opened once, and opens again when wanted
    bool wanted = false;    // a tone came while the device slept
    bool stopping = false;  // the backend goes
    std::thread thread;
};
