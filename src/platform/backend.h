// The narrow seam under the platform layer. A backend shows the framebuffer,
// turns host events into keys and mouse state, keeps the clock and the tone.
#pragma once

#include <cstdint>
#include <string>

struct PlatformOptions;

enum class PollKind { keyboard, mouse, clock };

class Backend {
public:
    virtual ~Backend() = default;
    // Microseconds since the backend started.
    virtual uint64_t now() = 0;
    // Let time pass (host sleep with events pumped, or virtual time).
    virtual void sleep(unsigned milliseconds) = 0;
    // The game looked at the keyboard, the mouse or the clock. The backend pumps
    // its events, presents a changed screen when due, and lets a little time
    // pass so that busy waits end and cost no CPU.
    virtual void poll(PollKind kind, bool keyBufferEmpty) = 0;
    // The game, busy-waiting on the clock, says that no reading before this
    // many hundredths after its last one can end the wait; only input can.
    // A backend on the host's clock may sleep until then.
    virtual void clockQuietFor(unsigned /*hundredths*/) {}
    virtual void toneOn(unsigned hertz) = 0;
    virtual void toneOff() = 0;
    // The screen must be shown now (graphics closing, end of program).
    virtual void flush() {}
};

// Calls a backend makes into the layer.
void pushKeyCode(uint8_t code);          // one byte into the key buffer
void pushExtendedKey(uint8_t scanCode);  // 0, then the scan code
void setMouseState(uint16_t x, uint16_t y, uint16_t buttons);
uint16_t mouseX();
uint16_t mouseY();
uint16_t mouseButtons();
int keyBufferCount();

Backend* makeHeadlessBackend(const PlatformOptions& options, std::string& error);
Backend* makeSdlBackend(const PlatformOptions& options, std::string& error);
