// SPDX-License-Identifier: GPL-3.0-or-later
// What tests reach into in the program's run. Only tests include this, and
// the program's own files.
#pragma once

#include <functional>
#include <string>

// Soak tests: when the script runs out, ask `refill` for more lines; an empty
// answer ends the run as usual.
void setScriptRefill(std::function<std::string()> refill);

// Called with the file's path at every screenshot (a script's shot, F12),
// while the frame it shows is the current one; an empty function stops it.
void onScreenshot(std::function<void(const std::string& path)> observer);
