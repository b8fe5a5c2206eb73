// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/sdl/sound_device.h"

#include <chrono>
#include <utility>

#include "host/console.h"

namespace {

void audioCallback(void* userdata, Uint8* stream, int length) {
    static_cast<SquareWave*>(userdata)->render(reinterpret_cast<int16_t*>(stream),
                                               length / static_cast<int>(sizeof(int16_t)));
}

}  // namespace

SoundDevice::SoundDevice(std::function<uint64_t()> hostMicros) : now(std::move(hostMicros)) {
    audio.freq = 48000;
    audio.format = AUDIO_S16SYS;
    audio.channels = 1;
    // The audio thread wakes once a block while the device is open: 1024
    // samples (21 ms) halve what 512 cost. Tones keep their sample-exact
    // start and length; they only start one block later.
    audio.samples = 1024;
    audio.callback = audioCallback;
    wave = std::make_unique<SquareWave>(audio.freq, audio.samples);
    audio.userdata = wave.get();
    thread = std::thread([this] { run(); });
}

SoundDevice::~SoundDevice() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    thread.join();
}

void SoundDevice::change(unsigned hertz) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!ready) return;
    const uint64_t t = now();
    if (device) {
        SDL_LockAudioDevice(device);
        wave->change(t, hertz);
        SDL_UnlockAudioDevice(device);
        return;
    }
    // Asleep, nothing renders the wave: it takes the change as it is, and
    // lays its timeline anew when the device plays again.
    wave->change(t, hertz);
    if (!wanted && !wave->mayRest(t)) {
        wanted = true;
        wake.notify_all();
    }
}

// Without the lock: opening can take long, and a device calls back only
// once it is started.
bool SoundDevice::openDevice(bool first) {
    SDL_AudioSpec have{};
    SDL_AudioDeviceID opened = 0;
    withErrorsSilenced([&] {
        if (first && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
        // Opened again, it must take the rate and block the wave was made for.
        const int changes = first ? SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE : 0;
        opened = SDL_OpenAudioDevice(nullptr, 0, &audio, &have, changes);
    });
    if (!opened) {
        if (first) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (first) {
        // The device settled on its own rate and block; nothing played yet,
        // so the wave can be made anew for them.
        audio.freq = have.freq;
        audio.samples = have.samples;
        *wave = SquareWave(have.freq, have.samples);
        ready = true;
    }
    device = opened;
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void SoundDevice::closeDevice(std::unique_lock<std::mutex>& lock) {
    // Paused, the device calls back no more: the wave is the game thread's.
    SDL_PauseAudioDevice(device, 1);
    const SDL_AudioDeviceID closing = std::exchange(device, 0);
    lock.unlock();
    SDL_CloseAudioDevice(closing);
    lock.lock();
}

void SoundDevice::run() {
    if (!openDevice(true)) {
        // No sound card is no reason to stop: the game plays on silently,
        // and says so once instead of the sound libraries' many lines.
        writeErrorLine("sirvetu: no sound device, playing silently");
        return;
    }
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopping) {
        if (device) {
            const uint64_t t = now();
            if (wave->mayRest(t)) {
                closeDevice(lock);
                continue;
            }
            // Looked at again when the silence may have lasted long enough,
            // and once a second while a tone sounds.
            const uint64_t from = wave->restsFrom();
            const uint64_t wait = from > t ? from - t : SquareWave::restAfterMicros;
            wake.wait_for(lock, std::chrono::microseconds(static_cast<int64_t>(wait) + 1000));
        } else if (wanted) {
            wanted = false;
            lock.unlock();
            const bool opened = openDevice(false);
            lock.lock();
            // A device that will not open again leaves the game silent.
            if (!opened) ready = false;
        } else {
            wake.wait(lock, [this] { return stopping || wanted; });
        }
    }
    if (device) closeDevice(lock);
}
