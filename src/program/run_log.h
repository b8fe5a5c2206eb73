// SPDX-License-Identifier: GPL-3.0-or-later
// The run log of --log: every text drawn, message, tone, wipe, window and
// month's end, one line each as it happens, with the backend's time in ms.
#pragma once

#include <string>

// An empty path keeps none. False with a message when the file cannot be
// written.
bool openRunLog(const std::string& path, std::string& error);
// Flushes and closes it.
void closeRunLog();
// A text as the log writes it: in double quotes, UTF-8 through the code page,
// with \" \\ and \xNN for the quote, the backslash and control bytes.
std::string logQuoted(const std::string& text);
