// SPDX-License-Identifier: GPL-3.0-or-later
// The headless script: one command a line (key, text, move, press, release,
// click, wait, shot, state, expect-pixel, expect-text, expect-state,
// in-message), handed to the game as it waits for input, on the headless
// backend's virtual clock. The run ends, as if the window were closed, when
// the game next waits for input after the last line.
#pragma once

#include <string>

#include "pc/backend.h"

// A headless run starts with this script (which may be empty); shots and
// dumps go into `shotsDir`. False with "NAME:LINE: what" on a script error.
bool startScript(const std::string& text, const std::string& name, const std::string& shotsDir,
                 std::string& error);
// Adds script lines to the input still waiting; false with "NAME:LINE: what"
// on a script error, and nothing is queued then.
bool queueScript(const std::string& text, const std::string& name, std::string& error);
// Line of the first script command not yet carried out, or 0.
int scriptUnfinishedLine();
// The backend has had a poll inside a step: input is handed over here.
void scriptPolled(PollKind kind, bool keyBufferEmpty);
// The program's exit code, or 4 when the game ended with lines left.
int finishScript(int code);
void stopScript();
