// SPDX-License-Identifier: GPL-3.0-or-later
// The seam between the platform layer and the machine it runs on. It runs one
// way: the layer calls the backend, and the backend answers only through the
// InputSink it was made with.
//
// What the layer hands down. Before every poll, sleep and flush, show() gets
// the PC's screen as it stands: the frame of palette indices, the 16 colours
// they are shown in now, and the mouse cursor (its image, where its hot spot
// is, whether the driver shows it). The backend keeps the latest and presents
// it when it has changed and the host is due for a picture. The cursor goes
// over the presented picture, never into the frame. Before the graphics mode
// starts the PC shows its text screen, and the backend shows no picture.
//
// What comes back up. Host events go to the InputSink as the PC would have
// seen them: a character code, an extended key's scan code, or the mouse's
// position (screen pixels, 0..639 and 0..479) and buttons (bit 0 left, bit 1
// right). The backend includes neither the graphics nor the input module.
//
// Time is the backend's. now() is its clock in microseconds from its start.
// sleep() lets that much time pass. poll() comes whenever the game looks at
// the keyboard, the mouse or the clock, in its busy waits too: the backend
// pumps its events there, presents, and lets a little time pass so that the
// wait ends and costs no CPU. clockQuietFor() is the game's word that no
// clock reading sooner than that can end its wait, only input: a backend on
// the host's clock may sleep on its events until then. toneOn() and toneOff()
// switch the speaker's square wave.
//
// messageShown() comes when a timed message stands on the status line and its
// pause begins, in which the game reads no input: a scripted backend may look
// at the screen there.
//
// Leaving. A run that must end from outside the game (the window closed, the
// script ran out or failed) throws ProgramExit{code} out of poll(), sleep() or
// messageShown(); runProgram catches it, and nothing else does. When the
// program's run stops, the layer hands finish() the program's exit code, which
// the backend may overrule, and then calls flush() for the last picture.
//
// A new backend is a file that implements Backend and a factory of the form
// of makeHeadlessBackend, named in the program's choice of backends
// (platform/backends/).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pc/cursor.h"
#include "pc/screen.h"

struct PlatformOptions;

struct Screen {
    bool graphics = false;            // the graphics mode is on
    const uint8_t* pixels = nullptr;  // screenWidth x screenHeight indices, row by row
    uint32_t generation = 0;          // changes whenever a pixel may have changed
    uint8_t colours[16][3] = {};      // RGB of each index as shown now
    bool cursorVisible = false;
    int cursorX = 0, cursorY = 0;              // the hot spot
    bool cursorReplayed = false;               // a replay moves it, not the host's pointer
    const char* const* cursorShape = nullptr;  // cursorHeight rows of cursorWidth, as in cursor.h
};

class InputSink {
public:
    virtual void key(uint8_t code) = 0;
    virtual void extendedKey(uint8_t scanCode) = 0;
    virtual void mouse(uint16_t x, uint16_t y, uint16_t buttons) = 0;
    // The player marks this moment of a recording, for a replay to show.
    virtual void mark() {}

protected:
    ~InputSink() = default;
};

enum class PollKind { keyboard, mouse, clock };

class Backend {
public:
    virtual ~Backend() = default;
    virtual uint64_t now() = 0;
    virtual void sleep(unsigned milliseconds) = 0;
    // keyBufferEmpty: nothing waits in the PC's key buffer.
    virtual void poll(PollKind kind, bool keyBufferEmpty) = 0;
    // The game, busy-waiting on the clock, says that no reading before this
    // many hundredths after its last one can end the wait; only input can.
    // A backend on the host's clock may sleep until then.
    virtual void clockQuietFor(unsigned /*hundredths*/) {}
    // A timed message (code page 437) stands on the status line now.
    virtual void messageShown(const std::string& /*text*/) {}
    virtual void toneOn(unsigned hertz) = 0;
    virtual void toneOff() = 0;
    virtual void show(const Screen& screen) = 0;
    // The screen must be shown now (graphics closing, end of program). No
    // events are taken: a second close of the window must not throw again.
    virtual void flush() {}
    virtual int finish(int code) { return code; }
};

// A factory gives nothing when its backend cannot start, with the message and
// the exit code for the program (1 no display, 2 bad options).
std::unique_ptr<Backend> makeHeadlessBackend(const PlatformOptions& options, InputSink& input,
                                             std::string& error, int& exitCode);
std::unique_ptr<Backend> makeSdlBackend(const PlatformOptions& options, InputSink& input, std::string& error,
                                        int& exitCode);
std::unique_ptr<Backend> makeWebBackend(const PlatformOptions& options, InputSink& input, std::string& error,
                                        int& exitCode);

// The backends a program is linked with, chosen by the options. Each program
// links one definition: the game both, the tests the headless one alone,
// the browser build its own.
std::unique_ptr<Backend> makeBackend(const PlatformOptions& options, InputSink& input, std::string& error,
                                     int& exitCode);
