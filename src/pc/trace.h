// SPDX-License-Identifier: GPL-3.0-or-later
// What the toolkit and the turn loop tell the PC about the screen, so that
// the run log (--log) and the headless script can follow the game. The game
// only says what happened; whoever listens above the PC decides what to do
// with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The status line at (x, y) in `colour` now reads `text` (code page 437);
// an empty text clears it.
void traceStatus(int x, int y, int colour, const std::string& text);
// A timed message stands on the status line; the game reads no input until
// it is wiped.
void traceMessage(const std::string& text);
void traceWindowOpen(int x1, int y1, int x2, int y2);
void traceWindowClose(int x1, int y1);
// The whole screen is wiped to black, line by line.
void traceScreenWipe();
// The month of `year` is over and its end begins.
void traceMonthEnd(unsigned year, unsigned month);

// Everything the game says above, and what the PC itself drew and played,
// as it happens. Texts are code page 437.
class TraceListener {
public:
    virtual void text(int /*x*/, int /*y*/, int /*colour*/, int /*size*/, int /*horiz*/,
                      const std::string& /*text*/) {}
    virtual void toneOn(unsigned /*hertz*/) {}
    // cut: the program stopped while it sounded.
    virtual void toneOff(unsigned /*hertz*/, unsigned /*milliseconds*/, bool /*cut*/) {}
    virtual void clearDevice() {}
    virtual void status(int /*x*/, int /*y*/, int /*colour*/, const std::string& /*text*/) {}
    virtual void message(const std::string& /*text*/) {}
    virtual void windowOpen(int /*x1*/, int /*y1*/, int /*x2*/, int /*y2*/) {}
    virtual void windowClose(int /*x1*/, int /*y1*/) {}
    virtual void screenWipe() {}
    virtual void monthEnd(unsigned /*year*/, unsigned /*month*/) {}

protected:
    ~TraceListener() = default;
};

// The trace: every text drawn and every tone, kept from keepTrace(true) until
// the program stops it. A run that never asks keeps nothing.
struct TextEvent {
    int x, y;
    int colour;
    int size;
    int horiz;
    std::string text;
};

struct ToneEvent {
    unsigned hertz;
    unsigned milliseconds;  // virtual or host time between sound and noSound
};

void keepTrace(bool on);
const std::vector<TextEvent>& textLog();
const std::vector<ToneEvent>& toneLog();
void clearTrace();

// Listeners hear events in the order they were added.
void addTraceListener(TraceListener* listener);
void removeTraceListener(TraceListener* listener);
