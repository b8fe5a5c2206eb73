// SPDX-License-Identifier: GPL-3.0-or-later
// The backend under the PC, and the one way it reaches the PC.
#include "pc/machine.h"

#include "pc/clock.h"
#include "pc/cp437.h"
#include "pc/graphics.h"
#include "pc/keyboard.h"
#include "pc/machine_internal.h"
#include "pc/mouse.h"
#include "pc/trace.h"
#include "pc/trace_internal.h"

namespace {

bool sessionTakes(InputKind kind, uint16_t a, uint16_t b, uint16_t c);

class MachineInput final : public InputSink {
public:
    void key(uint8_t code) override {
        if (sessionTakes(InputKind::key, code, 0, 0)) pushKeyCode(code);
    }
    void extendedKey(uint8_t scan) override {
        if (sessionTakes(InputKind::extendedKey, scan, 0, 0)) pushExtendedKey(scan);
    }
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
};

struct Machine {
    MachineInput input;
    std::unique_ptr<Backend> backend;
    MachineSession* session = nullptr;
    StateReporter reporter;
};

Machine machine;

bool sessionTakes(InputKind kind, uint16_t a, uint16_t b, uint16_t c) {
    return !machine.session || machine.session->takesInput(kind, a, b, c);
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
    if (machine.backend) {
        silenceSpeaker();
        backendShowingScreen()->flush();
    }
    machine.backend.reset();
    machine.reporter = nullptr;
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
    machine.backend->show(machineScreen());
    return machine.backend.get();
}

uint64_t machineMicros() {
    return machine.backend ? machine.backend->now() : 0;
}

void machineWait(unsigned milliseconds) {
    if (Backend* backend = backendShowingScreen()) backend->sleep(milliseconds);
}

void pollBackend(PollKind kind) {
    Backend* backend = backendShowingScreen();
    if (!backend) return;
    MachineSession* session = machine.session;
    if (session) session->stepBegins();
    if (session && session->replaying()) {
        backend->sleep(0);
    } else {
        const bool keyBufferEmpty = keyBufferCount() == 0;
        backend->poll(kind, keyBufferEmpty);
        if (session) session->polled(kind, keyBufferEmpty);
    }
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
