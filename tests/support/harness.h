// SPDX-License-Identifier: GPL-3.0-or-later
// Shared set-up for the suites: the real game code on the headless backend,
// with the generated data files, a fixed seed and scripted input.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "pc/cp437.h"
#include "pc/graphics.h"
#include "pc/trace.h"
#include "program/platform.h"
#include "program/script.h"

// Starts the headless backend on the build's data folder and, unless told
// otherwise, the graphics mode. `script` is in the language of --script.
void startHeadless(const std::string& script = "", uint32_t seed = 1, bool graphics = true);
void stopHeadless();
// Appends more script lines to the input still waiting.
void queueScript(const std::string& script);
// Virtual milliseconds since startHeadless.
uint64_t virtualMs();

// Each test starts from a fresh headless platform and a black screen.
class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override { startHeadless(); }
    void TearDown() override { stopHeadless(); }
};

// The most recent logged text equal to `utf8` (converted to code page 437),
// or nullptr.
const TextEvent* findText(const std::string& utf8);
int countText(const std::string& utf8);

// How a text was drawn; -1 leaves a field unchecked.
struct TextLook {
    int x = -1, y = -1, colour = -1, size = -1, horiz = -1;
};
// Checks the most recent logged text equal to `utf8` against `look`.
::testing::AssertionResult drawnAs(const std::string& utf8, const TextLook& look);

// A fresh empty folder under the build tree for files a test writes.
std::string scratchDir(const std::string& name);

// Whole contents of a file, or empty.
std::string readTextFile(const std::string& path);

// The program run headless in a process of its own on `script` (written into
// dir), seed 7, saves and shots in dir: its exit code and standard error.
struct GameProcessRun {
    int code = -1;
    std::string err;
};
// With `killAfter` seconds, a program that is still running then is killed
// (exit code 137): for runs that must not wait for anything.
GameProcessRun runGameProcess(const std::string& dir, const std::string& script,
                              const std::string& extra = "", int killAfter = 0);
// A whole-number field of a state dump; the county array comes first and
// uses other names, so the first match is the campaign's own field.
long jsonNumber(const std::string& json, const std::string& name);
