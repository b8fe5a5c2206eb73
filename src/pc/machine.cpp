// SPDX-License-Identifier: GPL-3.0-or-later
// The backend under the PC, and the one way it reaches the PC.
#include "pc/machine.h"

#include <algorithm>
#include <utility>

#include "pc/clock.h"
#include "pc/cp437.h"
#include "pc/graphics.h"
#include "pc/keyboard.h"
#include "pc/machine_internal.h"
#include "pc/mouse.h"
#include "pc/notice.h"
#include "pc/testing.h"
#include "pc/trace.h"
#include "pc/trace_internal.h"

namespace {

// Joins the backend, the optional session and the PC's devices through one shared machine object.
// Host input passes the session's check before it reaches the key buffer or the mouse state. The
// other way, the framebuffer, palette and cursor are gathered into a Screen, a temporary notice is
// laid over a copy of the pixels, and the backend is shown the result before a poll, wait or final
// flush. startMachine has to come before showNotice and setStateReporter, because it first stops
// whatever ran and drops both.
bool sessionTakes(InputKind kind, uint16_t a, uint16_t b, uint16_t c);

class MachineInput final : public InputSink {
public:
    void key(uint8_t code) override {
        if (sessionTakes(InputKind::key, code, 0, 0)) pushKeyCode(code);
    }
    void extendedKey(uint8_t scan) override {
        if (sessionTakes(InputKind::extendedKey, scan, 0, 0)) pushExtendedKey(scan);
    }
    // A character with no code in code page 437 gives a negative number and is dropped; the rest
    // go through key(), so the session is asked once.
    void typed(uint32_t codePoint) override {
        const int code = cp437Code(codePoint);
        if (code >= 0) key(static_cast<uint8_t>(code));
    }
    void mouse(uint16_t x, uint16_t y, uint16_t buttons) override {
        if (sessionTakes(InputKind::mouse, x, y, buttons)) setMouseState(x, y, buttons);
    }
    void mark() override {
        if (MachineSession* session = machineSession()) session->mark();
    }
    void pictureKept() override {
        if (MachineSession* session = machineSession()) session->pictureKept();
    }
};

// What showNotice put over the screen, and the screen shown with it.
struct Notice {
    bool on = false;
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> under;  // the game's pixels there when it came
    uint64_t until = 0;          // the backend's microseconds
    // Framebuffer generation the shown copy was made from; a mismatch calls for a new check and
    // copy.
    uint32_t seenGeneration = 0;
    uint32_t generation = 0;  // of the screen as shown with it
    std::vector<uint8_t> shown;
};

struct Machine {
    MachineInput input;
    std::unique_ptr<Backend> backend;
    MachineSession* session = nullptr;
    StateReporter reporter;
    Notice notice;
    uint32_t noticeEpoch = 0;  // counts the notices shown
};

Machine machine;

bool sessionTakes(InputKind kind, uint16_t a, uint16_t b, uint16_t c) {
    return !machine.session || machine.session->takesInput(kind, a, b, c);
}

// Compares pixels, not generations, so drawing elsewhere or repeating the same colours leaves the
// notice up. For a notice at x 10, y 20, 100 wide, row 2 starts at 22 * 640 + 10 = 14090 on the
// screen and at 200 in under.
bool gameDrewUnder(const Notice& n) {
    const uint8_t* frame = framebuffer();
    for (int row = 0; row < n.height; ++row) {
        const uint8_t* at = frame + (n.y + row) * screenWidth + n.x;
        if (!std::equal(at, at + n.width, n.under.begin() + row * n.width)) return true;
    }
    return false;
}

// The screen handed to the backend: the game's, with the notice over it
// while it lasts. Made again only when either changes.
Screen shownScreen() {
    Screen screen = machineScreen();
    Notice& n = machine.notice;
    if (!n.on) return screen;
    const bool drawn = screen.generation != n.seenGeneration;
    // Pixels are compared only after the generation has moved; the time limit ends the notice even
    // if nothing was drawn.
    if ((drawn && gameDrewUnder(n)) || machine.backend->now() >= n.until) {
        // The game's own numbers again, none of which was the notice's.
        n = Notice{};
        return screen;
    }
    // The copy starts empty, so the first call builds it even if the game has drawn nothing since
    // showNotice.
    if (drawn || n.shown.empty()) {
        n.shown.assign(screen.pixels, screen.pixels + screenWidth * screenHeight);
        for (int row = 0; row < n.height; ++row)
            std::copy_n(n.pixels.begin() + row * n.width, n.width,
                        n.shown.begin() + (n.y + row) * screenWidth + n.x);
        n.seenGeneration = screen.generation;
        ++n.generation;
    }
    // Points into the notice's own buffer, so it holds only until the notice is rebuilt, replaced
    // or dropped.
    screen.pixels = n.shown.data();
    screen.generation = n.generation;
    return screen;
}

}  // namespace

InputSink& machineInput() {
    return machine.input;
}

void startMachine(std::unique_ptr<Backend> backend, bool fixedMorning) {
    stopMachine();
    machine.backend = std::move(backend);
    resetKeyboard();
    resetMouse();
    clearTrace();
    startClock(fixedMorning);
}

int finishMachine(int programCode) {
    return machine.backend ? machine.backend->finish(programCode) : programCode;
}

// The backend goes, and with it whatever the game left to it.
void stopMachine() {
    // The tone is stopped and the picture flushed while the backend still exists. The session
    // stays attached.
    if (machine.backend) {
        silenceSpeaker();
        backendShowingScreen()->flush();
    }
    machine.backend.reset();
    machine.reporter = nullptr;
    machine.notice = Notice{};
}

bool machineRunning() {
    return machine.backend != nullptr;
}

Backend* runningBackend() {
    return machine.backend.get();
}

MachineSession* machineSession() {
    return machine.session;
}

// Only the pointer is kept, so the session must be detached with null before it is destroyed.
void setMachineSession(MachineSession* session) {
    machine.session = session;
}

Screen machineScreen() {
    Screen screen;
    screen.graphics = graphicsActive();
    screen.pixels = framebuffer();
    screen.generation = framebufferGeneration();
    shownColours(screen.colours);
    screen.cursorVisible = mouseCursorVisible();
    screen.cursorX = mouseX();
    screen.cursorY = mouseY();
    screen.cursorShape = cursorShape;
    screen.replaying = machine.session && machine.session->replaying();
    return screen;
}

Backend* backendShowingScreen() {
    if (!machine.backend) return nullptr;
    machine.backend->show(shownScreen());
    return machine.backend.get();
}

Screen screenAsShown() {
    return machine.backend ? shownScreen() : machineScreen();
}

// The height follows from the pixel count: 1600 pixels at width 100 make 16 rows. Without a
// backend, with an incomplete last row or with any part off the screen, the call does nothing and
// a notice already up stays.
void showNotice(int x, int y, int width, std::vector<uint8_t> pixels, unsigned milliseconds) {
    if (!machine.backend || width <= 0 || pixels.empty() || pixels.size() % static_cast<size_t>(width) != 0)
        return;
    const int height = static_cast<int>(pixels.size() / static_cast<size_t>(width));
    if (x < 0 || y < 0 || x + width > screenWidth || y + height > screenHeight) return;
    Notice n;
    n.on = true;
    n.x = x;
    n.y = y;
    n.width = width;
    n.height = height;
    n.pixels = std::move(pixels);
    // Saved from the game's framebuffer, not the composed screen, so a notice that replaces
    // another does not take the old one's pixels for the game's.
    const uint8_t* frame = framebuffer();
    for (int row = 0; row < height; ++row) {
        const uint8_t* at = frame + (y + row) * screenWidth + x;
        n.under.insert(n.under.end(), at, at + width);
    }
    // 2000 ms becomes 2,000,000 microseconds; widening before the multiplication keeps long times
    // from overflowing 32 bits.
    n.until = machine.backend->now() + uint64_t{milliseconds} * 1000;
    n.seenGeneration = framebufferGeneration();
    // Its own numbers, apart from the game's, so that no backend takes the
    // screen with it for one it has shown.
    n.generation = framebufferGeneration() + 0x80000000u + ++machine.noticeEpoch;
    machine.notice = std::move(n);
}

uint64_t machineMicros() {
    return machine.backend ? machine.backend->now() : 0;
}

void machineWait(unsigned milliseconds) {
    if (Backend* backend = backendShowingScreen()) backend->sleep(milliseconds);
}

void machineCaption(const std::string& text) {
    if (machine.backend) machine.backend->caption(text);
}

void pollBackend(PollKind kind) {
    Backend* backend = backendShowingScreen();
    if (!backend) return;
    MachineSession* session = machine.session;
    if (session) session->stepBegins();
    // Taken before the poll, which may fill the buffer, so that the backend and the session are
    // given the same answer.
    const bool keyBufferEmpty = keyBufferCount() == 0;
    if (session && session->replaying())
        backend->sleep(0);
    else
        backend->poll(kind, keyBufferEmpty);
    if (session) session->polled(kind, keyBufferEmpty);
    if (session) session->stepEnds();
}

void setStateReporter(StateReporter reporter) {
    machine.reporter = std::move(reporter);
}

StateReporter stateReporter() {
    return machine.reporter;
}

std::string reportedState() {
    return machine.reporter ? machine.reporter() : std::string("{}");
}
