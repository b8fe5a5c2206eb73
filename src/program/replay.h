// SPDX-License-Identifier: GPL-3.0-or-later
// Recording a session and playing it back (the file: program/replay_file.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/backend.h"
#include "program/replay_file.h"

// Makes the recording's file before the window opens; it is written from
// beginSession on. False with the reason.
bool openRecording(const std::string& path, std::string& error);
// `record = always`: a new recording in saveDir/recordings, named by the
// date, the oldest ones removed so that the last 20 remain. False with the
// reason; the game is then played unrecorded.
bool openRecordingBeside(const std::string& saveDir, std::string& error);
// Reads a replay and checks it against this program and the data it finds:
// false with what does not match (exit 2). Gives the seed, whether the run
// starts on the autosave, and a folder of its own that holds the saved games
// the recording began with: the game plays there, never in the player's.
// `dataFiles` are the names of the fifteen.
bool loadReplay(const std::string& path, const std::vector<std::string>& dataFiles, uint32_t& seed,
                bool& continued, std::string& saveDir, std::string& error);
// The pace a window's replay starts at: 1, 2, 4 or 8 times the recorded
// one, or 0 for as fast as it goes.
void setReplaySpeed(int speed);
// While the loaded replay plays, an ordinary headless script of the same
// input goes to `path`.
bool openScriptOut(const std::string& path, std::string& error);
// From here the opened recording or the loaded replay runs, from poll 0.
// Called once the platform has started, before the game's first poll.
void beginSession(const std::vector<std::string>& dataFiles, uint32_t seed, bool continued);
// True once a replay has been loaded, until the platform stops.
bool replayLoaded();
// True once a recording's file is open, until the platform stops.
bool recordingOpen();
// True while the loaded replay hands the game its input: the input is not
// the host's, so a backend on the host's clock need not wait for any.
bool replayPlaying();

// The session's side of every step of the game (program/platform.cpp puts it
// between the game and the backend). Each poll and delay is a step: it
// begins before the backend has it and ends after.
void sessionStepBegins();
void sessionPolled(PollKind kind, bool keyBufferEmpty);
void sessionStepEnds();
unsigned sessionDelayLength(unsigned milliseconds);
bool sessionReplaying();
// The clock the game reads, from the backend's milliseconds.
uint64_t sessionClock(uint64_t backendMs);
// Input from the backend: recorded, or, while a replay plays, the viewer's
// keys (Space, +, -, N, Enter) and otherwise dropped.
bool sessionTakesInput(ReplayInput input, uint16_t a, uint16_t b, uint16_t c);
void sessionMark();
// The recording is closed, the replay judged, its folder removed; gives the
// program's exit code.
int endSession(int code);
