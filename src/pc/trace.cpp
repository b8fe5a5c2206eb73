// SPDX-License-Identifier: GPL-3.0-or-later
// The trace of what the player saw and heard. Kept only when asked for: in a
// long game it would otherwise grow for nothing. Listeners (the run log, a
// script) hear the same moments as they happen.
#include "pc/trace.h"

#include <algorithm>
#include <vector>

#include "pc/trace_internal.h"

namespace {

constexpr size_t traceLimit = 200000;

struct Trace {
    bool kept = false;
    std::vector<TextEvent> texts;
    std::vector<ToneEvent> tones;
    // The listeners are not owned: each must be removed before it is destroyed, or the next event
    // calls through a dangling pointer.
    std::vector<TraceListener*> listeners;
};

Trace trace;

template <typename T>
void trimTrace(std::vector<T>& log) {
    // At 200000 entries the oldest 100000 go in one step, so the costly shift of the rest comes
    // once in 100000 appends and not at each one.
    if (log.size() >= traceLimit) log.erase(log.begin(), log.begin() + traceLimit / 2);
}

template <typename Call>
void tell(Call call) {
    // A listener must not add or remove listeners from inside a call: that changes the vector this
    // loop is walking.
    for (TraceListener* listener : trace.listeners) call(*listener);
}

}  // namespace

void addTraceListener(TraceListener* listener) {
    // Adding a listener twice has no effect, so it hears each event once and one removal is
    // enough.
    if (std::find(trace.listeners.begin(), trace.listeners.end(), listener) == trace.listeners.end())
        trace.listeners.push_back(listener);
}

void removeTraceListener(TraceListener* listener) {
    std::erase(trace.listeners, listener);
}

void keepTrace(bool on) {
    // Switching off leaves the entries already kept; clearTrace is what empties them.
    trace.kept = on;
}

void recordText(int x, int y, int colour, int size, int horiz, const std::string& text) {
    // Listeners are told before the check below, so they hear the event even when nothing is kept.
    tell([&](TraceListener& l) { l.text(x, y, colour, size, horiz, text); });
    if (!trace.kept) return;
    trimTrace(trace.texts);
    trace.texts.push_back(TextEvent{x, y, colour, size, horiz, text});
}

void recordToneOn(unsigned hertz) {
    // Nothing is logged yet, as the length is known only when recordTone ends the tone.
    tell([&](TraceListener& l) { l.toneOn(hertz); });
}

void recordTone(unsigned hertz, unsigned milliseconds) {
    tell([&](TraceListener& l) { l.toneOff(hertz, milliseconds, false); });
    if (!trace.kept) return;
    trimTrace(trace.tones);
    trace.tones.push_back(ToneEvent{hertz, milliseconds});
}

void recordToneCut(unsigned hertz, unsigned milliseconds) {
    tell([&](TraceListener& l) { l.toneOff(hertz, milliseconds, true); });
}

void recordClearDevice() {
    tell([](TraceListener& l) { l.clearDevice(); });
}

void traceStatus(int x, int y, int colour, const std::string& text) {
    tell([&](TraceListener& l) { l.status(x, y, colour, text); });
}

void traceMessage(const std::string& text) {
    tell([&](TraceListener& l) { l.message(text); });
}

void traceWindowOpen(int x1, int y1, int x2, int y2) {
    tell([&](TraceListener& l) { l.windowOpen(x1, y1, x2, y2); });
}

void traceWindowClose(int x1, int y1) {
    tell([&](TraceListener& l) { l.windowClose(x1, y1); });
}

void traceScreenWipe() {
    tell([](TraceListener& l) { l.screenWipe(); });
}

void traceMonthEnd(unsigned year, unsigned month) {
    tell([&](TraceListener& l) { l.monthEnd(year, month); });
}

const std::vector<TextEvent>& textLog() {
    // This is the live log, not a copy: a later recordText can move or drop its entries.
    return trace.texts;
}
const std::vector<ToneEvent>& toneLog() {
    return trace.tones;
}

void clearTrace() {
    trace.texts.clear();
    trace.tones.clear();
}
