// The test backend: a virtual clock and scripted input.
#pragma once

#include <string>

// Adds script lines to the input still waiting. False with "NAME:LINE: what"
// on a script error; nothing is queued then.
bool headlessQueueScript(const std::string& text, const std::string& name, std::string& error);
// Line of the first script command not yet carried out, or 0.
int headlessUnfinishedLine();
const std::string& headlessScriptName();
bool headlessRunning();
