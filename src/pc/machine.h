// SPDX-License-Identifier: GPL-3.0-or-later
// The PC as a whole: the backend it runs on, the session that sits between
// the game and the backend, and the campaign's word about its own state.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pc/backend.h"

// Where a backend hands the host's input: into the key buffer and the mouse
// state, through the session.
InputSink& machineInput();

// The PC starts on `backend`: an empty key buffer, the mouse at the corner,
// an empty trace, the clock at the time of day (or, for repeatable runs, at
// a fixed morning).
void startMachine(std::unique_ptr<Backend> backend, bool fixedMorning);
// The backend's last word on the program's exit code.
int finishMachine(int programCode);
// The speaker falls silent, the last picture is shown, the backend goes.
void stopMachine();
bool machineRunning();

// The screen as the PC shows it now.
Screen machineScreen();
// The backend's own clock, microseconds from its start: for time stamps of
// the program's own. The game's readings go through the session instead.
uint64_t machineMicros();
// Host time passes, with the screen shown, and no step of the game's: a
// replay waits here for the pace at which it was recorded.
void machineWait(unsigned milliseconds);
// What the title shows after the game's name (see Backend::caption).
void machineCaption(const std::string& text);

// What the program puts between the game and the backend: recording,
// replaying, a headless script. Each poll and delay is a step: it begins
// before the backend has it and ends after. The machine calls nothing above
// it but this.
enum class InputKind : uint8_t { key, extendedKey, mouse };

class MachineSession {
public:
    virtual void stepBegins() = 0;
    // The backend has had a poll (while replaying, the step stands for one):
    // scripted input is handed over here, inside the step.
    virtual void polled(PollKind /*kind*/, bool /*keyBufferEmpty*/) {}
    // How long a delay of the game's lasts on the host: a replay shown
    // faster than it was played shortens it.
    virtual unsigned delayLength(unsigned milliseconds) { return milliseconds; }
    virtual void stepEnds() = 0;
    // A replay paces itself: a poll only pumps the backend's events and
    // shows the screen, and never waits for input that will not come.
    virtual bool replaying() const = 0;
    // The clock the game reads, from the backend's milliseconds.
    virtual uint64_t clock(uint64_t backendMs) = 0;
    // Input from the backend: true to take it (recorded), false to drop it
    // (a replay plays).
    virtual bool takesInput(InputKind kind, uint16_t a, uint16_t b, uint16_t c) = 0;
    virtual void mark() = 0;
    // The backend kept a picture of the screen.
    virtual void pictureKept() {}

protected:
    ~MachineSession() = default;
};

// Null: the game talks to the backend directly.
void setMachineSession(MachineSession* session);

// The campaign says how to report its state while it runs; stopping the
// machine drops it.
void setStateReporter(StateReporter reporter);
StateReporter stateReporter();
// The report as it stands: "{}" while nobody reports.
std::string reportedState();
