// SPDX-License-Identifier: GPL-3.0-or-later
// What the platform layer's own files share. Game code never includes this.
#pragma once

#include "platform/backend.h"

// The running backend, or null before the platform starts.
Backend* runningBackend();
// The running backend, told first what the screen shows now; null before the
// platform starts. Every poll, sleep and flush goes through here.
Backend* backendShowingScreen();
void pollBackend(PollKind kind);

// Each part's state as a fresh start leaves it.
void resetKeyboard();
void resetMouse();
void startClock(bool fixedMorning);
// Stops a tone that sounds, without putting it into the trace.
void silenceSpeaker();
