// SPDX-License-Identifier: GPL-3.0-or-later
// Recording into the trace and the run log, for the layer's own use.
#pragma once

#include <string>

void recordText(int x, int y, int colour, int size, int horiz, const std::string& text);
void recordToneOn(unsigned hertz);
void recordTone(unsigned hertz, unsigned milliseconds);
// A tone cut off when the program stops: in the log, never in the trace.
void recordToneCut(unsigned hertz, unsigned milliseconds);
void recordClearDevice();

// The run log of --log; an empty path keeps none. False with a message when
// the file cannot be written.
bool openRunLog(const std::string& path, std::string& error);
// Flushes and closes it.
void closeRunLog();
// A text as the log writes it: in double quotes, UTF-8 through the code page,
// with \" \\ and \xNN for the quote, the backslash and control bytes.
std::string logQuoted(const std::string& text);
