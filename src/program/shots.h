// SPDX-License-Identifier: GPL-3.0-or-later
// What a script's shot and state and a replay's marks write, the one way
// they are written: a picture, a state dump, a hash of the screen.
#pragma once

#include <string>

// PNG of the screen through the current palette, cursor drawn if visible.
[[nodiscard]] bool writeScreenshot(const std::string& path);
// The campaign's state: one JSON object and a newline, the same bytes on
// every host.
[[nodiscard]] bool writeStateDump(const std::string& path);
// The screen's colours hashed as "fnv1a64 HEX" and a newline.
std::string screenHashLine();
[[nodiscard]] bool writeScreenHash(const std::string& path);
