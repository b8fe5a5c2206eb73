// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/run_log.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "host/output_file.h"
#include "pc/cp437.h"
#include "pc/machine.h"
#include "pc/trace.h"

namespace {

// Each value brings its own leading space, so the result is appended straight to the event's name:
// {3, -1} gives " 3 -1".
std::string numbers(std::initializer_list<int64_t> values) {
    std::string out;
    for (int64_t v : values) {
        out += ' ';
        out += std::to_string(v);
    }
    return out;
}

class RunLog final : public TraceListener {
public:
    OutputFile file;

    // Each event reaches the file as it happens, so a run that dies still
    // leaves what led up to it.
    void line(const std::string& what) {
        // With no log open, events and logLine calls are dropped here, so callers need not check
        // first.
        if (!file.isOpen()) return;
        // The division drops the fraction: 1999 microseconds are logged as 1.
        file.write(std::to_string(machineMicros() / 1000) + " " + what + "\n");
        file.flush();
    }

    void text(int x, int y, int colour, int size, int horiz, const std::string& text) override {
        line("text" + numbers({x, y, colour, size, horiz}) + " " + logQuoted(text));
    }
    void toneOn(unsigned hertz) override { line("tone-on" + numbers({int64_t{hertz}})); }
    void toneOff(unsigned hertz, unsigned milliseconds, bool /*cut*/) override {
        line("tone-off" + numbers({int64_t{hertz}, int64_t{milliseconds}}));
    }
    void clearDevice() override { line("clear-device"); }
    void status(int x, int y, int colour, const std::string& text) override {
        line("status" + numbers({x, y, colour}) + " " + logQuoted(text));
    }
    void message(const std::string& text) override { line("message " + logQuoted(text)); }
    void windowOpen(int x1, int y1, int x2, int y2) override {
        line("window-open" + numbers({x1, y1, x2, y2}));
    }
    void windowClose(int x1, int y1) override { line("window-close" + numbers({x1, y1})); }
    void screenWipe() override { line("wipe-screen"); }
    void monthEnd(unsigned year, unsigned month) override {
        line("month-end" + numbers({int64_t{year}, int64_t{month}}));
    }
};

RunLog runLog;

}  // namespace

// Ordinary bytes gather in `plain` and are converted as a run; each escape flushes that run first,
// so the order holds: a"b becomes "a\"b".
std::string logQuoted(const std::string& text) {
    std::string plain;
    std::string out = "\"";
    auto flush = [&]() {
        out += utf8FromCp437(plain);
        plain.clear();
    };
    for (char ch : text) {
        // Where char is signed, code page bytes from 0x80 up would be negative and pass the b <
        // 0x20 test as control bytes.
        const auto b = static_cast<unsigned char>(ch);
        if (b == '"' || b == '\\') {
            flush();
            out += '\\';
            out += ch;
        } else if (b < 0x20 || b == 0x7F) {
            flush();
            // Four characters, as in \x1B, and the terminating null.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        } else {
            plain += ch;
        }
    }
    // The run after the last escape is still waiting in `plain`.
    flush();
    return out + '"';
}

bool openRunLog(const std::string& path, std::string& error) {
    // Ends any earlier log first, so runLog is not registered twice; an empty path then leaves
    // logging off.
    closeRunLog();
    if (path.empty()) return true;
    if (!runLog.file.open(path, "the log", error)) return false;
    addTraceListener(&runLog);
    return true;
}

// `what` is written unescaped, so a newline in it would split the record; logQuoted escapes one.
void logLine(const std::string& what) {
    runLog.line(what);
}

void closeRunLog() {
    removeTraceListener(&runLog);
    runLog.file.close();
}
