// SPDX-License-Identifier: GPL-3.0-or-later
// The seam between the emulated PC and the machine it runs on. It runs one
// way: the PC calls the backend, and the backend answers only through what it
// was made with: the InputSink, the state reporter and its options. A backend
// includes nothing of the PC but this header and the screen-image helper.
//
// What the PC hands down. Before every poll, sleep and flush, show() gets
// the PC's screen as it stands: the frame of palette indices, the 16 colours
// they are shown in now, and the mouse cursor (its image, where its hot spot
// is, whether the driver shows it). The backend keeps the latest and presents
// it when it has changed and the host is due for a picture. The cursor goes
// over the presented picture, never into the frame. Before the graphics mode
// starts the PC shows its text screen, and the backend shows no picture.
//
// What comes back up. Host events go to the InputSink as the PC would have
// seen them: a character code, an extended key's scan code, a character the
// host's keyboard typed (the PC turns it into its code page), or the mouse's
// position (screen pixels, 0..639 and 0..479) and buttons (bit 0 left, bit 1
// right).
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
// What the program says. caption() is a few words the window's title (or the
// page, beside the picture) shows after the game's name: a replay's progress,
// "Kordus 1:05 / 4:15"; empty for the name alone. A backend with no title
// keeps it to itself.
//
// Leaving. A run that must end from outside the game (the window closed)
// throws ProgramExit{code} out of poll() or sleep(); the program's run
// catches it, and nothing else does. When the run stops, the PC hands
// finish() the program's exit code, which the backend may overrule, and then
// calls flush() for the last picture.
//
// A new backend is a file that implements Backend and a factory of the form
// of the others (backends/backends.h), named in a program's choice of
// backends (backends/*_backends.cpp), which defines makeBackend.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "pc/cursor.h"
#include "pc/key_codes.h"
#include "pc/screen.h"

struct Screen {
    bool graphics = false;            // the graphics mode is on
    const uint8_t* pixels = nullptr;  // screenWidth x screenHeight indices, row by row
    uint32_t generation = 0;          // changes whenever a pixel may have changed
    uint8_t colours[16][3] = {};      // RGB of each index as shown now
    bool cursorVisible = false;
    int cursorX = 0, cursorY = 0;              // the hot spot
    const char* const* cursorShape = nullptr;  // cursorHeight rows of cursorWidth, as in cursor.h
    // A replay gives the game its input and moves the cursor: the host's
    // input is not taken, and a poll need not wait for any.
    bool replaying = false;
};

class InputSink {
public:
    virtual void key(uint8_t code) = 0;
    virtual void extendedKey(uint8_t scanCode) = 0;
    // A character the host's keyboard typed, as a Unicode code point; one the
    // PC's code page lacks is not typed at all.
    virtual void typed(uint32_t codePoint) = 0;
    virtual void mouse(uint16_t x, uint16_t y, uint16_t buttons) = 0;
    // The player marks this moment of a recording, for a replay to show.
    virtual void mark() {}
    // The backend kept a picture of the screen (F12): the player is told so.
    virtual void pictureKept() {}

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
    virtual void toneOn(unsigned hertz) = 0;
    virtual void toneOff() = 0;
    virtual void show(const Screen& screen) = 0;
    // UTF-8; empty: the game's name alone.
    virtual void caption(const std::string& /*text*/) {}
    // The screen must be shown now (graphics closing, end of program). No
    // events are taken: a second close of the window must not throw again.
    virtual void flush() {}
    virtual int finish(int code) { return code; }
};

// Thrown out of a poll or a sleep when the program has to end from outside
// the game: the window was closed, or a headless script has run out. Only the
// program's run catches it; what must be reset is reset when it stops.
struct ProgramExit {
    int code;
};

// How the player asked to be shown the game.
struct BackendOptions {
    bool headless = false;
    bool window = false;  // a window instead of full screen
    int scale = 0;        // the window's scale, 0 = the largest that fits
    bool mute = false;
    std::string saveDir;  // where F12 keeps its pictures
    // Whole steps only, full screen too: never the smooth fit of the room.
    bool wholeScale = false;
};

// The campaign's state as the headless `state` command writes it: a JSON
// object; "{}" while no campaign runs.
using StateReporter = std::function<std::string()>;

// What a backend is made with. It answers through these alone.
struct BackendServices {
    InputSink& input;
    StateReporter state;
};

// The backends a program is linked with, chosen by the options. Each program
// links one definition: the game both, the tests the headless one alone, the
// browser build its own. Nothing comes back when the backend cannot start,
// with the message and the exit code for the program (1 no display, 2 bad
// options).
std::unique_ptr<Backend> makeBackend(const BackendOptions& options, const BackendServices& services,
                                     std::string& error, int& exitCode);
// What the program printed as it ended on an error, for a player who has no
// terminal to read it on: in a message box of the host's own (the page
// shows it on the page), returning once it is closed; nothing where none can
// be shown. Defined beside makeBackend, by each program's choice.
void showErrorBox(const std::string& title, const std::string& text);
