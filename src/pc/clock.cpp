// SPDX-License-Identifier: GPL-3.0-or-later
// Time of day and waiting, on the backend's clock.
#include "pc/clock.h"

#include <ctime>

#include "host/host.h"
#include "pc/machine_internal.h"

namespace {

// Time of day at the backend's time zero, in hundredths.
uint64_t dayStart = 0;

}  // namespace

void startClock(bool fixedMorning) {
    if (fixedMorning) {
        dayStart = 10ull * 3600 * 100;  // so that runs repeat
        return;
    }
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localTime(now, local)) local = std::tm{};
    dayStart = static_cast<uint64_t>((local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 100);
}

uint64_t clockDayStart() {
    return dayStart;
}

void setClockDayStart(uint64_t hundredths) {
    dayStart = hundredths;
}

// Every reading the game makes of the clock passes here, so that a
// recording has each and a replay gives each back.
uint64_t elapsedMilliseconds() {
    Backend* backend = runningBackend();
    if (!backend) return 0;
    const uint64_t ms = backend->now() / 1000;
    MachineSession* session = machineSession();
    return session ? session->clock(ms) : ms;
}

TimeOfDay getTime() {
    pollBackend(PollKind::clock);
    uint64_t t = (dayStart + elapsedMilliseconds() / 10) % (24ull * 3600 * 100);
    TimeOfDay time;
    time.hundredths = static_cast<uint8_t>(t % 100);
    time.second = static_cast<uint8_t>(t / 100 % 60);
    time.minute = static_cast<uint8_t>(t / 6000 % 60);
    time.hour = static_cast<uint8_t>(t / 360000);
    return time;
}

void clockQuietFor(unsigned hundredths) {
    if (Backend* backend = runningBackend()) backend->clockQuietFor(hundredths);
}

void delay(unsigned milliseconds) {
    if (Backend* backend = backendShowingScreen()) {
        MachineSession* session = machineSession();
        if (session) session->stepBegins();
        backend->sleep(milliseconds);
        if (session) session->stepEnds();
    }
}
