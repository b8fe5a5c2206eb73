// The PC's keyboard buffer, mouse driver, clock, speaker and random generator
// over whichever backend runs, and the trace that tests read.
#include <algorithm>
#include <ctime>
#include <deque>
#include <memory>

#include "platform/backend.h"
#include "platform/command_line.h"
#include "platform/cursor.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/random.h"
#include "platform/speaker.h"
#include "platform/timer.h"
#include "platform/trace.h"
#include "platform/trace_internal.h"

namespace {

// Keeps the emulated PC's state in file-level variables and talks to one backend that
// startPlatform creates and stopPlatform destroys. Input enters through pushKeyCode,
// pushExtendedKey and setMouseState; keyPressed, readKey and mouseDriverRead poll the backend
// first and then look at what those calls left behind. Time comes from the backend's microsecond
// counter, which also measures how long a tone lasts. Text and finished tones go into logs that
// outlive stopPlatform and are emptied by the next successful start or by clearTrace. Nothing here
// takes a lock, so the calls belong on one thread.
std::unique_ptr<Backend> backend;
PlatformOptions options;

constexpr int keyBufferSize = 16;
uint8_t keyBuffer[keyBufferSize];
// A ring: keyHead is the oldest code and keyCount how many are waiting, so an empty and a full
// buffer stay distinct.
int keyHead = 0, keyCount = 0;

uint16_t pointerX = 0, pointerY = 0, buttonState = 0;
// Visible at exactly 0; each hide goes one lower and needs its own show, and -1 is the state after
// a reset.
int cursorFlag = -1;

// Time of day at the backend's time zero, in hundredths.
uint64_t dayStart = 0;

bool toneActive = false;
unsigned toneHertz = 0;
uint64_t toneStart = 0;

std::vector<TextEvent> texts;
std::vector<ToneEvent> tones;
constexpr size_t traceLimit = 200000;

StateReporter reporter = nullptr;

// xoshiro128** — small, fast, and the same everywhere for a given seed.
uint32_t rngState[4] = {1, 2, 3, 4};
// Values randomBelow hands out, first in first out, before it turns to the generator.
std::deque<uint32_t> forcedDraws;

uint32_t rotl(uint32_t x, int k) {
    // k must be 1 to 31, as a shift by 32 would be undefined; the calls here use 7 and 11.
    return (x << k) | (x >> (32 - k));
}

uint32_t nextRandom() {
    uint32_t result = rotl(rngState[1] * 5, 7) * 9;
    uint32_t t = rngState[1] << 9;
    rngState[2] ^= rngState[0];
    rngState[3] ^= rngState[1];
    rngState[1] ^= rngState[2];
    rngState[0] ^= rngState[3];
    rngState[2] ^= t;
    rngState[3] = rotl(rngState[3], 11);
    return result;
}

template <typename T>
void trimTrace(std::vector<T>& log) {
    // Drops the older half in one go, so at the limit the costly move to the front happens once
    // per 100000 entries, not on each append.
    if (log.size() >= traceLimit) log.erase(log.begin(), log.begin() + traceLimit / 2);
}

void pollBackend(PollKind kind) {
    if (backend) backend->poll(kind, keyCount == 0);
}

}  // namespace

bool startPlatform(const PlatformOptions& opts, std::string& error) {
    stopPlatform();
    // The backend is made from this stored copy, which lives on after the caller's opts is gone.
    options = opts;
    Backend* made = opts.headless ? makeHeadlessBackend(options, error) : makeSdlBackend(options, error);
    if (!made) return false;
    backend.reset(made);
    keyHead = keyCount = 0;
    pointerX = pointerY = buttonState = 0;
    cursorFlag = -1;
    toneActive = false;
    clearTrace();
    if (opts.headless) {
        dayStart = 10ull * 3600 * 100;  // a fixed morning, so runs repeat
    } else {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        dayStart = static_cast<uint64_t>((local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 100);
    }
    return true;
}

void stopPlatform() {
    if (backend) {
        // A tone cut off here is silenced but not logged, unlike one ended by noSound.
        if (toneActive) backend->toneOff();
        backend->flush();
    }
    backend.reset();
    toneActive = false;
    reporter = nullptr;
}

const PlatformOptions& platformOptions() {
    return options;
}

void setStateReporter(StateReporter r) {
    reporter = r;
}
StateReporter stateReporter() {
    return reporter;
}

// Keyboard.

void pushKeyCode(uint8_t code) {
    if (keyCount >= keyBufferSize) return;  // a full BIOS buffer drops the key
    // With keyHead 14 and 5 keys waiting the slot is 19 % 16 = 3.
    keyBuffer[(keyHead + keyCount) % keyBufferSize] = code;
    ++keyCount;
}

void pushExtendedKey(uint8_t scan) {
    // Both bytes or neither: a lone 0 would make the reader take the next key for a scan code.
    if (keyCount + 2 > keyBufferSize) return;
    pushKeyCode(0);
    pushKeyCode(scan);
}

int keyBufferCount() {
    return keyCount;
}

bool keyPressed() {
    pollBackend(PollKind::keyboard);
    return keyCount > 0;
}

uint8_t readKey() {
    while (keyCount == 0) pollBackend(PollKind::keyboard);
    uint8_t code = keyBuffer[keyHead];
    keyHead = (keyHead + 1) % keyBufferSize;
    --keyCount;
    return code;
}

// Mouse driver.

void setMouseState(uint16_t x, uint16_t y, uint16_t buttons) {
    pointerX = std::min<uint16_t>(x, screenWidth - 1);
    pointerY = std::min<uint16_t>(y, screenHeight - 1);
    buttonState = buttons & 3;
}

uint16_t mouseX() {
    return pointerX;
}
uint16_t mouseY() {
    return pointerY;
}
uint16_t mouseButtons() {
    return buttonState;
}

bool mouseDriverReset() {
    cursorFlag = -1;
    return backend != nullptr;
}

void mouseDriverShow() {
    // Extra shows stop at 0; otherwise a later single hide would not hide the cursor.
    if (cursorFlag < 0) ++cursorFlag;
}

void mouseDriverHide() {
    --cursorFlag;
}

void mouseDriverRead(uint16_t& x, uint16_t& y, uint16_t& buttons) {
    pollBackend(PollKind::mouse);
    x = pointerX;
    y = pointerY;
    buttons = buttonState;
}

bool mouseCursorVisible() {
    return cursorFlag == 0;
}

// Clock.

uint64_t elapsedMilliseconds() {
    return backend ? backend->now() / 1000 : 0;
}

TimeOfDay getTime() {
    pollBackend(PollKind::clock);
    // With a start at 10:00:00 (3600000) and 61 s elapsed, t is 3606100, which splits into
    // 10:01:01.00; the modulo wraps midnight to 0.
    uint64_t t = (dayStart + (backend ? backend->now() / 10000 : 0)) % (24ull * 3600 * 100);
    TimeOfDay time;
    time.hundredths = static_cast<uint8_t>(t % 100);
    time.second = static_cast<uint8_t>(t / 100 % 60);
    time.minute = static_cast<uint8_t>(t / 6000 % 60);
    time.hour = static_cast<uint8_t>(t / 360000);
    return time;
}

void clockQuietFor(unsigned hundredths) {
    if (backend) backend->clockQuietFor(hundredths);
}

void delay(unsigned milliseconds) {
    if (backend) backend->sleep(milliseconds);
}

// Speaker.

void sound(unsigned hertz) {
    if (!backend) return;
    // A new tone ends the old one first, so each gets its own log entry with its own length.
    if (toneActive) noSound();
    toneActive = true;
    toneHertz = hertz;
    toneStart = backend->now();
    backend->toneOn(hertz);
}

void noSound() {
    if (!backend || !toneActive) return;
    toneActive = false;
    backend->toneOff();
    // Adding 500 rounds to the nearest millisecond: 1499 µs logs as 1, 1500 as 2.
    recordTone(toneHertz, static_cast<unsigned>((backend->now() - toneStart + 500) / 1000));
}

// Trace.

void recordText(int x, int y, int colour, int size, int horiz, const std::string& text) {
    trimTrace(texts);
    texts.push_back(TextEvent{x, y, colour, size, horiz, text});
}

void recordTone(unsigned hertz, unsigned milliseconds) {
    trimTrace(tones);
    tones.push_back(ToneEvent{hertz, milliseconds});
}

const std::vector<TextEvent>& textLog() {
    return texts;
}
const std::vector<ToneEvent>& toneLog() {
    return tones;
}

void clearTrace() {
    texts.clear();
    tones.clear();
}

// Random numbers.

void seedRandom(uint32_t seed) {
    // splitmix32 spreads one word over the four of state
    uint32_t z = seed;
    for (uint32_t& s : rngState) {
        z += 0x9E3779B9u;
        uint32_t v = z;
        v = (v ^ (v >> 16)) * 0x85EBCA6Bu;
        v = (v ^ (v >> 13)) * 0xC2B2AE35u;
        s = v ^ (v >> 16);
    }
    // From an all-zero state the generator would return 0 for ever.
    if ((rngState[0] | rngState[1] | rngState[2] | rngState[3]) == 0) rngState[0] = 1;
    forcedDraws.clear();
}

void forceRandomDraws(std::initializer_list<uint32_t> values) {
    forcedDraws.insert(forcedDraws.end(), values.begin(), values.end());
}

size_t forcedDrawsLeft() {
    return forcedDraws.size();
}

uint32_t randomBelow(uint32_t n) {
    if (n == 0) return 0;
    if (!forcedDraws.empty()) {
        const uint32_t v = forcedDraws.front();
        forcedDraws.pop_front();
        return v % n;
    }
    // Rejection keeps every value equally likely.
    uint32_t limit = static_cast<uint32_t>(-n) % n;
    for (;;) {
        uint32_t r = nextRandom();
        // For n = 10, limit is 2^32 mod 10 = 6: draws 0 to 5 are thrown away and the number of
        // draws left is an exact multiple of 10.
        if (r >= limit) return r % n;
    }
}

const char* const cursorShape[cursorHeight] = {
    "#          ", "##         ", "#o#        ", "#oo#       ", "#ooo#      ", "#oooo#     ",
    "#ooooo#    ", "#oooooo#   ", "#ooooooo#  ", "#oooooooo# ", "#ooooo#####", "#oo#oo#    ",
    "#o# #oo#   ", "##  #oo#   ", "#    #oo#  ", "     ####  ",
};

void configurePaths(const PlatformOptions& opts) {
    options = opts;
}
