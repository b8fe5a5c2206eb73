// SPDX-License-Identifier: GPL-3.0-or-later
// The browser backend: the frame into a <canvas>, input from DOM events, the
// speaker through Web Audio, the clock from performance.now(). The page's
// script (web/sirvetu-page.js) owns the DOM; this file talks to it through
// Module.sirvetu, and every wait hands the thread back to the browser with
// Asyncify, so the page stays live while the game busy-waits.
#include <emscripten.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "backends/backends.h"
#include "backends/clicks.h"
#include "backends/pacing.h"
#include "backends/picture_fit.h"
#include "pc/backend.h"
#include "pc/screen_image.h"

// An event from the page, packed in one int: the kind in the top four bits.
// 1 character (a Unicode code point), 2 extended key (scan code),
// 3 mouse (x, y, buttons), 4 screenshot, 5 control code.
// clang-format off
EM_JS(int, sirvetu_web_take_event, (), {
    const s = Module.sirvetu;
    return s && s.events.length ? s.events.shift() : -1;
});

// Waits up to `ms` milliseconds, less when an event comes; 0 only yields.
EM_JS(void, sirvetu_web_wait, (int ms), {
    Asyncify.handleSleep(function(wakeUp) {
        const s = Module.sirvetu;
        if (s.events.length) { wakeUp(); return; }
        let done = false;
        const finish = function() {
            if (done) return;
            done = true;
            s.waker = null;
            clearTimeout(timer);
            wakeUp();
        };
        const timer = ms > 0 ? setTimeout(finish, ms) : 0;
        if (ms <= 0) s.yieldNow(finish);
        s.waker = finish;
    });
});

EM_JS(void, sirvetu_web_present, (const uint8_t* rgba, int width, int height), {
    Module.sirvetu.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});

EM_JS(void, sirvetu_web_tone, (int hertz), { Module.sirvetu.tone(hertz); });

// While the tab is hidden the game stands still; this returns once it shows.
// (An import that may sleep calls handleSleep every time, also when it
// wakes at once, or the rewind after a sleep would not end.)
EM_JS(void, sirvetu_web_wait_visible, (), {
    Asyncify.handleSleep(function(wakeUp) { Module.sirvetu.whenVisible(wakeUp); });
});

// Milliseconds the tab has been hidden since the page began, which the
// game's clock leaves out.
EM_JS(double, sirvetu_web_hidden_ms, (), { return Module.sirvetu.hiddenMs(); });

// The browser's own encoder makes the PNG.
EM_JS(void, sirvetu_web_screenshot, (const uint8_t* rgba, int width, int height), {
    Module.sirvetu.screenshot(HEAPU8.slice(rgba, rgba + width * height * 4), width, height);
});

EM_JS(void, sirvetu_web_finished, (int code), { Module.sirvetu.finished(code); });

EM_JS(void, sirvetu_web_caption, (const char* text), { Module.sirvetu.caption(UTF8ToString(text)); });

// The game looked for input and found none: the page's tests go on from here.
EM_JS(void, sirvetu_web_quiet_poll, (), { Module.sirvetu.quietPolls++; });
// clang-format on

namespace {

constexpr int eventText = 1, eventExtended = 2, eventMouse = 3, eventScreenshot = 4, eventControl = 5;
// The browser lets a page run this long without a yield before it judges it
// stuck; a busy game loop yields far sooner, so that input and pictures flow.
constexpr uint64_t yieldEveryMicros = 8000;

// Emscripten's file system starts with a umask of 0777, under which the save
// code's new files would be made with no permissions and never read back;
// set before main, as the first save file is made before any backend starts.
const mode_t startingUmask = ::umask(022);

class WebBackend;
WebBackend* running = nullptr;

class WebBackend : public Backend {
public:
    WebBackend(const BackendOptions& /*options*/, const BackendServices& services)
        : input_(services.input),
          state_(services.state),
          clicks_(services.input),
          rgba_(size_t{screenWidth} * screenHeight * 4, 255) {
        running = this;
        start_ = emscripten_get_now() - sirvetu_web_hidden_ms();
        lastYield_ = 0;
    }
    ~WebBackend() override {
        if (running == this) running = nullptr;
    }
    WebBackend(const WebBackend&) = delete;
    WebBackend& operator=(const WebBackend&) = delete;

    uint64_t now() override {
        return static_cast<uint64_t>((emscripten_get_now() - sirvetu_web_hidden_ms() - start_) * 1000.0);
    }

    void sleep(unsigned milliseconds) override {
        sirvetu_web_wait_visible();
        // A replay's steps; its pauses and its pace sleep as any wait does.
        if (latest_.replaying && milliseconds == 0) {
            fastForward();
            return;
        }
        const uint64_t end = now() + uint64_t{milliseconds} * 1000;
        for (;;) {
            pump();
            presentIfDue();
            const uint64_t t = now();
            if (t >= end) return;
            uint64_t wake = end;
            if (uint64_t due = frameDue()) wake = std::min(wake, due);
            waitUntil(wake);
        }
    }

    void poll(PollKind kind, bool keyBufferEmpty) override {
        sirvetu_web_wait_visible();
        pacing_.pollBegins(kind);
        // The game reads the mouse state as soon as this returns.
        if (kind == PollKind::mouse) clicks_.gameReadMouse();
        if (latest_.replaying) {
            fastForward();
            return;
        }
        bool inputNow = pump();
        presentIfDue();
        if (kind != PollKind::clock && keyBufferEmpty && !inputNow && !clicks_.holding())
            sirvetu_web_quiet_poll();
        const uint64_t t = now();
        const bool inputWaiting =
            inputNow || clicks_.due() || (kind == PollKind::keyboard && !keyBufferEmpty);
        const uint64_t wake = pacing_.wakeAt(kind, t, inputWaiting, clicks_.buttons() != 0, frameDue());
        if (wake > t) {
            if (waitUntil(wake)) inputNow = pump() || inputNow;
        } else if (t - lastYield_ >= yieldEveryMicros) {
            sirvetu_web_wait(0);
            lastYield_ = now();
            inputNow = pump() || inputNow;
        }
        pacing_.pollEnds(kind, now(), inputNow, inputWaiting);
    }

    void clockQuietFor(unsigned hundredths) override { pacing_.clockQuietFor(hundredths); }

    void toneOn(unsigned hertz) override { sirvetu_web_tone(static_cast<int>(hertz)); }
    void toneOff() override { sirvetu_web_tone(0); }

    void show(const Screen& screen) override { latest_ = screen; }

    void caption(const std::string& text) override { sirvetu_web_caption(text.c_str()); }

    void flush() override { present(); }

    int finish(int code) override {
        sirvetu_web_finished(code);
        return code;
    }

    // As a replay's marks hash the screen.
    uint64_t frameHash() const { return screenHash(latest_); }

    std::string state() const { return state_ ? state_() : std::string("{}"); }
    bool replaying() const { return latest_.replaying; }

private:
    // A replay's step takes no time of its own: the game's clock is the
    // recording's, and the host's input is not the game's meanwhile.
    void fastForward() {
        pump();
        presentIfDue();
        if (now() - lastYield_ >= yieldEveryMicros) {
            sirvetu_web_wait(0);
            lastYield_ = now();
        }
    }

    // Sleeps on the page's events until `until`; true when one came.
    bool waitUntil(uint64_t until) {
        const uint64_t t = now();
        if (until <= t) return false;
        const auto ms = static_cast<int>(std::min<uint64_t>((until - t + 999) / 1000, 1000));
        sirvetu_web_wait(ms);
        lastYield_ = now();
        return now() < until;
    }

    bool pump() {
        bool any = clicks_.release();
        for (int event; (event = sirvetu_web_take_event()) >= 0;) {
            any = true;
            const int kind = event >> 28;
            const int value = event & 0x0FFFFFFF;
            if (kind == eventText) {
                input_.typed(static_cast<uint32_t>(value));
            } else if (kind == eventControl) {
                input_.key(static_cast<uint8_t>(value & 0xFF));
            } else if (kind == eventExtended) {
                input_.extendedKey(static_cast<uint8_t>(value & 0xFF));
            } else if (kind == eventMouse) {
                clicks_.reading(value & 0x3FF, (value >> 10) & 0x1FF,
                                static_cast<uint16_t>((value >> 20) & 3));
            } else if (kind == eventScreenshot) {
                screenshot();
            }
        }
        if (any) pacing_.inputCame();
        return any;
    }

    bool changed() const {
        if (latest_.generation != shownGeneration_ || !presentedOnce_) return true;
        if (std::memcmp(latest_.colours, shownColours_, sizeof shownColours_) != 0) return true;
        if (latest_.cursorVisible != shownCursor_) return true;
        return latest_.cursorVisible && (latest_.cursorX != shownX_ || latest_.cursorY != shownY_);
    }

    uint64_t frameDue() {
        if (!latest_.graphics || !latest_.pixels || !changed()) return 0;
        return presentedOnce_ ? lastPresent_ + frameMicros : now();
    }

    void presentIfDue() {
        const uint64_t due = frameDue();
        if (due != 0 && due <= now()) present();
    }

    void present() {
        if (!latest_.graphics || !latest_.pixels) return;
        screenPixels(latest_, rgba_.data(), 4);
        sirvetu_web_present(rgba_.data(), screenWidth, screenHeight);
        presentedOnce_ = true;
        lastPresent_ = now();
        shownGeneration_ = latest_.generation;
        std::memcpy(shownColours_, latest_.colours, sizeof shownColours_);
        shownCursor_ = latest_.cursorVisible;
        shownX_ = latest_.cursorX;
        shownY_ = latest_.cursorY;
    }

    // Handed to the player as a download; nothing is kept in the browser.
    void screenshot() {
        if (!latest_.graphics) return;
        std::vector<uint8_t> rgba(size_t{screenWidth} * screenHeight * 4, 255);
        screenPixels(latest_, rgba.data(), 4);
        sirvetu_web_screenshot(rgba.data(), screenWidth, screenHeight);
        input_.pictureKept();
    }

    InputSink& input_;
    StateReporter state_;
    ClickPairing clicks_;
    PollPacing pacing_;
    std::vector<uint8_t> rgba_;
    Screen latest_;
    double start_ = 0;
    uint64_t lastYield_ = 0;
    bool presentedOnce_ = false;
    uint64_t lastPresent_ = 0;
    uint32_t shownGeneration_ = 0;
    uint8_t shownColours_[16][3] = {};
    bool shownCursor_ = false;
    int shownX_ = 0, shownY_ = 0;
};

}  // namespace

std::unique_ptr<Backend> makeWebBackend(const BackendOptions& options, const BackendServices& services,
                                        std::string& /*error*/, int& /*exitCode*/) {
    return std::make_unique<WebBackend>(options, services);
}

// For the page's tests: the campaign's state dump and the shown frame's hash.
extern "C" EMSCRIPTEN_KEEPALIVE const char* sirvetu_state_json() {
    static std::string json;
    json = running ? running->state() : std::string("{}");
    return json.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* sirvetu_frame_hash() {
    static char text[17];
    const uint64_t h = running ? running->frameHash() : 0;
    for (int i = 0; i < 16; ++i) text[i] = "0123456789abcdef"[(h >> (60 - 4 * i)) & 15];
    text[16] = 0;
    return text;
}

extern "C" EMSCRIPTEN_KEEPALIVE int sirvetu_replay_playing() {
    return running && running->replaying() ? 1 : 0;
}

// The page sizes its picture by the window's rule: the scale for a room of
// that many CSS pixels, negative where it is no whole step.
extern "C" EMSCRIPTEN_KEEPALIVE double sirvetu_picture_scale(double width, double height, int wholeOnly) {
    const PictureFit fit = pictureFit(width, height, wholeOnly != 0);
    return fit.whole ? fit.scale : -fit.scale;
}
