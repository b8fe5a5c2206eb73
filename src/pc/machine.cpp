// SPDX-License-Identifier: GPL-3.0-or-later
// Starting and stopping the backend, and the one way it reaches the layer.
#include "host/settings.h"
#include "pc/backend.h"
#include "pc/graphics.h"
#include "pc/machine_internal.h"
#include "pc/mouse.h"
#include "pc/testing.h"
#include "pc/trace_internal.h"
#include "program/command_line.h"
#include "program/platform.h"

namespace {

class LayerInput final : public InputSink {
public:
    void key(uint8_t code) override {
        if (sessionTakesInput(ReplayInput::key, code, 0, 0)) pushKeyCode(code);
    }
    void extendedKey(uint8_t scan) override {
        if (sessionTakesInput(ReplayInput::extendedKey, scan, 0, 0)) pushExtendedKey(scan);
    }
    void mouse(uint16_t x, uint16_t y, uint16_t buttons) override {
        if (sessionTakesInput(ReplayInput::mouse, x, y, buttons)) setMouseState(x, y, buttons);
    }
    void mark() override { sessionMark(); }
};

struct PlatformState {
    LayerInput input;
    std::unique_ptr<Backend> backend;
    StateReporter reporter;
};

PlatformState platform;

// The backend goes, and with it whatever the game left to it.
void closeBackend() {
    if (platform.backend) {
        silenceSpeaker();
        backendShowingScreen()->flush();
    }
    closeRunLog();
    platform.backend.reset();
    platform.reporter = nullptr;
}

}  // namespace

bool startPlatform(const PlatformOptions& options, std::string& error, int& exitCode) {
    closeBackend();
    PlatformOptions chosen = options;
    // Tests and replays must not depend on the player's own settings.
    applySettings(chosen.headless ? std::string() : settingsPath(), chosen);
    configurePaths(chosen);
    exitCode = 0;
    if (!openRunLog(chosen.logPath, error)) {
        exitCode = 2;
        return false;
    }
    platform.backend = makeBackend(platformOptions(), platform.input, error, exitCode);
    if (!platform.backend) {
        if (exitCode == 0) exitCode = 2;
        return false;
    }
    resetKeyboard();
    resetMouse();
    clearTrace();
    startClock(options.headless);
    return true;
}

bool startPlatform(const PlatformOptions& options, std::string& error) {
    int exitCode = 0;
    return startPlatform(options, error, exitCode);
}

int stopPlatform(int programCode) {
    int code = platform.backend ? platform.backend->finish(programCode) : programCode;
    code = endSession(code);
    stopPlatform();
    return code;
}

void stopPlatform() {
    endSession(0);
    closeBackend();
    keepTrace(false);
}

Backend* runningBackend() {
    return platform.backend.get();
}

Backend* backendShowingScreen() {
    if (!platform.backend) return nullptr;
    Screen screen;
    screen.graphics = graphicsActive();
    screen.pixels = framebuffer();
    screen.generation = framebufferGeneration();
    shownColours(screen.colours);
    screen.cursorVisible = mouseCursorVisible();
    screen.cursorX = mouseX();
    screen.cursorY = mouseY();
    screen.cursorShape = cursorShape;
    screen.cursorReplayed = sessionReplaying();
    platform.backend->show(screen);
    return platform.backend.get();
}

void pollBackend(PollKind kind) {
    if (Backend* backend = backendShowingScreen()) {
        sessionStepBegins();
        if (sessionReplaying())
            backend->sleep(0);
        else
            backend->poll(kind, keyBufferCount() == 0);
        sessionStepEnds();
    }
}

void setStateReporter(StateReporter reporter) {
    platform.reporter = std::move(reporter);
}

StateReporter stateReporter() {
    return platform.reporter;
}
