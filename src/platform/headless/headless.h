// The test backend: a virtual clock and scripted input.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Adds script lines to the input still waiting. False with "NAME:LINE: what"
// on a script error; nothing is queued then.
bool headlessQueueScript(const std::string& text, const std::string& name, std::string& error);
// Line of the first script command not yet carried out, or 0.
int headlessUnfinishedLine();
const std::string& headlessScriptName();
bool headlessRunning();
// The moment, in virtual microseconds, at which the game last said its wait
// on the clock could next end (clockQuietFor); 0 before it has said so.
uint64_t headlessClockHint();
// Soak tests: when the script runs out, ask `refill` for more lines; an empty
// answer ends the run as usual.
void headlessSetRefill(std::function<std::string()> refill);
