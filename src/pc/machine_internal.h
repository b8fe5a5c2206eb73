// SPDX-License-Identifier: GPL-3.0-or-later
// What the platform layer's own files share. Game code never includes this.
#pragma once

#include "pc/backend.h"
#include "program/replay_file.h"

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

// The key buffer's codes, oldest first; gives how many.
int keyBufferCodes(uint8_t codes[16]);
uint16_t mouseButtons();
uint64_t clockDayStart();
void setClockDayStart(uint64_t hundredths);

// The session being recorded or replayed (replay.cpp). Each poll and delay
// is a step: it begins before the backend has it and ends after.
void sessionStepBegins();
void sessionStepEnds();
// A replay paces itself: a poll only pumps the backend's events and shows
// the screen, and never waits for input that will not come.
bool sessionReplaying();
// The clock the game reads, from the backend's milliseconds.
uint64_t sessionClock(uint64_t backendMs);
// Input from the backend: recorded, or dropped while a replay plays.
bool sessionTakesInput(ReplayInput input, uint16_t a, uint16_t b, uint16_t c);
void sessionMark();
// The recording is closed, the replay judged; gives the program's exit code.
int endSession(int code);
