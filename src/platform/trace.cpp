// SPDX-License-Identifier: GPL-3.0-or-later
// The trace of what the player saw and heard. Kept only when asked for: in a
// long game it would otherwise grow for nothing.
#include "platform/testing.h"
#include "platform/trace_internal.h"

namespace {

// Feeds screen and sound events to two independent places: vectors in memory, filled while
// keepTrace is on, and a log file, written while openRunLog has one open. Texts and finished tones
// go to both, the other events to the log alone. Log lines pass through logLine, which stamps them
// with the backend's time in milliseconds.
constexpr size_t traceLimit = 200000;

struct Trace {
    bool kept = false;
    std::vector<TextEvent> texts;
    std::vector<ToneEvent> tones;
};

Trace trace;

// At 200000 entries the oldest 100000 go at once, so the costly shift is rare. Indices into the
// log move when that happens.
template <typename T>
void trimTrace(std::vector<T>& log) {
    if (log.size() >= traceLimit) log.erase(log.begin(), log.begin() + traceLimit / 2);
}

}  // namespace

// Switching off stops recording but keeps what is already held; clearTrace empties it.
void keepTrace(bool on) {
    trace.kept = on;
}

void recordText(int x, int y, int colour, int size, int horiz, const std::string& text) {
    if (!trace.kept) return;
    trimTrace(trace.texts);
    trace.texts.push_back(TextEvent{x, y, colour, size, horiz, text});
}

void recordTone(unsigned hertz, unsigned milliseconds) {
    if (!trace.kept) return;
    trimTrace(trace.tones);
    trace.tones.push_back(ToneEvent{hertz, milliseconds});
}

// Refers to the live vector, so later recording or clearTrace changes it and may invalidate
// references to its elements.
const std::vector<TextEvent>& textLog() {
    return trace.texts;
}
const std::vector<ToneEvent>& toneLog() {
    return trace.tones;
}

void clearTrace() {
    trace.texts.clear();
    trace.tones.clear();
}
