// SPDX-License-Identifier: GPL-3.0-or-later
// The test backend: a virtual clock, and no input of the host's. Scripted
// input comes from above, through the session.
#include <memory>

#include "backends/backends.h"
#include "backends/testing.h"

namespace {

class HeadlessBackend;
HeadlessBackend* running = nullptr;

class HeadlessBackend final : public Backend {
public:
    HeadlessBackend() { running = this; }
    ~HeadlessBackend() override {
        if (running == this) running = nullptr;
    }
    HeadlessBackend(const HeadlessBackend&) = delete;
    HeadlessBackend& operator=(const HeadlessBackend&) = delete;

    uint64_t now() override { return micros_; }
    void sleep(unsigned milliseconds) override { micros_ += uint64_t{milliseconds} * 1000; }
    // Every poll lets a little virtual time pass, so that the game's busy
    // waits end.
    void poll(PollKind kind, bool /*keyBufferEmpty*/) override {
        micros_ += 1000;
        if (kind == PollKind::clock) clockSeenTick_ = micros_ / 10000;
    }
    // Only kept for the tests: the virtual clock has no use for it.
    void clockQuietFor(unsigned hundredths) override { clockHint_ = (clockSeenTick_ + hundredths) * 10000; }
    uint64_t clockHint() const { return clockHint_; }
    void toneOn(unsigned) override {}
    void toneOff() override {}
    void show(const Screen&) override {}

private:
    uint64_t micros_ = 0;
    uint64_t clockSeenTick_ = 0;
    uint64_t clockHint_ = 0;
};

}  // namespace

std::unique_ptr<Backend> makeHeadlessBackend(const BackendOptions& /*options*/,
                                             const BackendServices& /*services*/, std::string& /*error*/,
                                             int& /*exitCode*/) {
    return std::make_unique<HeadlessBackend>();
}

uint64_t headlessClockHint() {
    return running ? running->clockHint() : 0;
}
