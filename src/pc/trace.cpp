// SPDX-License-Identifier: GPL-3.0-or-later
// The trace of what the player saw and heard. Kept only when asked for: in a
// long game it would otherwise grow for nothing. The run log (--log) writes
// the same moments to a file as they happen, one line each.
#include "pc/trace.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "host/host.h"
#include "pc/cp437.h"
#include "pc/machine_internal.h"
#include "pc/testing.h"
#include "pc/trace_internal.h"

namespace {

constexpr size_t traceLimit = 200000;

struct Trace {
    bool kept = false;
    std::vector<TextEvent> texts;
    std::vector<ToneEvent> tones;
};

Trace trace;

// Line-buffered: each event reaches the file as it happens, so a run that
// dies still leaves what led up to it.
std::FILE* runLog = nullptr;

template <typename T>
void trimTrace(std::vector<T>& log) {
    if (log.size() >= traceLimit) log.erase(log.begin(), log.begin() + traceLimit / 2);
}

void logLine(const std::string& what) {
    if (!runLog) return;
    Backend* backend = runningBackend();
    const uint64_t ms = backend ? backend->now() / 1000 : 0;
    std::fprintf(runLog, "%llu %s\n", static_cast<unsigned long long>(ms), what.c_str());
}

std::string numbers(std::initializer_list<int64_t> values) {
    std::string out;
    for (int64_t v : values) {
        out += ' ';
        out += std::to_string(v);
    }
    return out;
}

}  // namespace

std::string logQuoted(const std::string& text) {
    std::string plain;
    std::string out = "\"";
    auto flush = [&]() {
        out += utf8FromCp437(plain);
        plain.clear();
    };
    for (char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == '"' || b == '\\') {
            flush();
            out += '\\';
            out += ch;
        } else if (b < 0x20 || b == 0x7F) {
            flush();
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        } else {
            plain += ch;
        }
    }
    flush();
    return out + '"';
}

bool openRunLog(const std::string& path, std::string& error) {
    closeRunLog();
    if (path.empty()) return true;
#ifdef _WIN32
    runLog = openHostFile(path, "wb");
    if (!runLog) {
        error = "cannot write the log " + path + ": " + std::strerror(errno);
        return false;
    }
#else
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) {
        error = "cannot write the log " + path + ": " + std::strerror(errno);
        return false;
    }
    runLog = ::fdopen(fd, "w");
    if (!runLog) {
        error = "cannot write the log " + path + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
#endif
    std::setvbuf(runLog, nullptr, _IOLBF, 4096);
    return true;
}

void closeRunLog() {
    if (runLog) std::fclose(runLog);
    runLog = nullptr;
}

void keepTrace(bool on) {
    trace.kept = on;
}

void recordText(int x, int y, int colour, int size, int horiz, const std::string& text) {
    if (runLog) logLine("text" + numbers({x, y, colour, size, horiz}) + " " + logQuoted(text));
    if (!trace.kept) return;
    trimTrace(trace.texts);
    trace.texts.push_back(TextEvent{x, y, colour, size, horiz, text});
}

void recordToneOn(unsigned hertz) {
    if (runLog) logLine("tone-on" + numbers({int64_t{hertz}}));
}

void recordTone(unsigned hertz, unsigned milliseconds) {
    if (runLog) logLine("tone-off" + numbers({int64_t{hertz}, int64_t{milliseconds}}));
    if (!trace.kept) return;
    trimTrace(trace.tones);
    trace.tones.push_back(ToneEvent{hertz, milliseconds});
}

void recordToneCut(unsigned hertz, unsigned milliseconds) {
    if (runLog) logLine("tone-off" + numbers({int64_t{hertz}, int64_t{milliseconds}}));
}

void recordClearDevice() {
    logLine("clear-device");
}

void traceStatus(int x, int y, int colour, const std::string& text) {
    if (runLog) logLine("status" + numbers({x, y, colour}) + " " + logQuoted(text));
}

void traceMessage(const std::string& text) {
    if (runLog) logLine("message " + logQuoted(text));
    if (Backend* backend = backendShowingScreen()) backend->messageShown(text);
}

void traceWindowOpen(int x1, int y1, int x2, int y2) {
    logLine("window-open" + numbers({x1, y1, x2, y2}));
}

void traceWindowClose(int x1, int y1) {
    logLine("window-close" + numbers({x1, y1}));
}

void traceScreenWipe() {
    logLine("wipe-screen");
}

void traceMonthEnd(unsigned year, unsigned month) {
    logLine("month-end" + numbers({int64_t{year}, int64_t{month}}));
}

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
