// SPDX-License-Identifier: GPL-3.0-or-later
// What the PC's own parts share. Nothing outside src/pc includes this.
#pragma once

#include "pc/backend.h"
#include "pc/machine.h"

// The running backend, or null before the machine starts.
Backend* runningBackend();
// The running backend, told first what the screen shows now; null before the
// machine starts. Every poll, sleep and flush goes through here.
Backend* backendShowingScreen();
void pollBackend(PollKind kind);
// The session, or null.
MachineSession* machineSession();

// Stops a tone that sounds, without putting it into the trace.
void silenceSpeaker();
