// SPDX-License-Identifier: GPL-3.0-or-later
// Recording a session and playing it back (the file: program/replay_file.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "program/replay_file.h"

// Makes the recording's file before the window opens; it is written from
// beginSession on. False with the reason.
bool openRecording(const std::string& path, std::string& error);
// Reads a replay and checks it against this program and the data it finds:
// false with what does not match (exit 2). Gives the seed and whether the
// run starts on the autosave. `dataFiles` are the names of the fifteen.
bool loadReplay(const std::string& path, const std::vector<std::string>& dataFiles, uint32_t& seed,
                bool& continued, std::string& error);
// While the loaded replay plays, an ordinary headless script of the same
// input goes to `path`.
bool openScriptOut(const std::string& path, std::string& error);
// From here the opened recording or the loaded replay runs, from poll 0.
// Called once the platform has started, before the game's first poll.
void beginSession(const std::vector<std::string>& dataFiles, uint32_t seed, bool continued);
// True once a replay has been loaded, until the platform stops.
bool replayLoaded();
// True while the loaded replay hands the game its input: the input is not
// the host's, so a backend on the host's clock need not wait for any.
bool replayPlaying();

// The session's side of every step of the game (program/platform.cpp puts it
// between the game and the backend). Each poll and delay is a step: it
// begins before the backend has it and ends after.
void sessionStepBegins();
void sessionStepEnds();
bool sessionReplaying();
// The clock the game reads, from the backend's milliseconds.
uint64_t sessionClock(uint64_t backendMs);
// Input from the backend: recorded, or dropped while a replay plays.
bool sessionTakesInput(ReplayInput input, uint16_t a, uint16_t b, uint16_t c);
void sessionMark();
// The recording is closed, the replay judged; gives the program's exit code.
int endSession(int code);
