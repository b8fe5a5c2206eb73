// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/console.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string_view>

namespace {

std::mutex errorStream;
std::deque<std::string> told;

// The length of the UTF-8 character at `at`, or 0 when none starts there.
size_t characterLength(std::string_view text, size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || at + length > text.size()) return 0;
    uint32_t c = lead & (0x7Fu >> length);
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) return 0;
        c = (c << 6) | (next & 0x3Fu);
    }
    // Overlong forms, surrogates and what lies past Unicode are no characters;
    // U+0080..U+009F are the C1 controls a terminal acts on.
    const uint32_t least[5] = {0, 0, 0xA0, 0x800, 0x10000};
    if (c < least[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0;
    return length;
}

void keep(const std::string& line) {
    told.push_back(line);
    if (told.size() > keptErrorLines) told.pop_front();
}

void write(std::FILE* stream, const std::string& line) {
    const std::string shown = printable(line) + '\n';
    std::fwrite(shown.data(), 1, shown.size(), stream);
    keep(shown.substr(0, shown.size() - 1));
}

}  // namespace

std::string printable(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t at = 0; at < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[at]);
        if (b >= 0x20 && b < 0x7F) {
            out += bytes[at++];
            continue;
        }
        if (const size_t length = b >= 0x80 ? characterLength(bytes, at) : 0) {
            out.append(bytes, at, length);
            at += length;
            continue;
        }
        static const char digits[] = "0123456789ABCDEF";
        out += "\\x";
        out += digits[b >> 4];
        out += digits[b & 15];
        ++at;
    }
    return out;
}

void writeTextLine(const std::string& line) {
    std::lock_guard<std::mutex> lock(errorStream);
    write(stdout, line);
    std::fflush(stdout);
}

void writeErrorLine(const std::string& line) {
    std::lock_guard<std::mutex> lock(errorStream);
    write(stderr, line);
}

namespace {

void writeEachLine(const std::string& text, void (*writeLine)(const std::string&)) {
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        writeLine(text.substr(start, end - start));
        start = end + 1;
    }
}

}  // namespace

void writeTextLines(const std::string& text) {
    writeEachLine(text, writeTextLine);
}

void writeErrorLines(const std::string& text) {
    writeEachLine(text, writeErrorLine);
}

std::vector<std::string> linesTold() {
    std::lock_guard<std::mutex> lock(errorStream);
    return {told.begin(), told.end()};
}

void forgetLinesTold() {
    std::lock_guard<std::mutex> lock(errorStream);
    told.clear();
}

bool consoleSeen() {
#if defined(__EMSCRIPTEN__)
    // The page's console is for its developers; the player looks at the page.
    return false;
#elif defined(_WIN32)
    // Started by a double click, a program of the GUI subsystem has neither
    // a console nor anywhere else its output goes.
    for (const DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        const HANDLE handle = GetStdHandle(which);
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) return true;
    }
    return false;
#else
    // The desktop's launcher names the process it started; a terminal that
    // it started hands the variable down to other processes.
    if (const char* pid = std::getenv("GIO_LAUNCHED_DESKTOP_FILE_PID");
        pid && std::strtol(pid, nullptr, 10) == static_cast<long>(::getpid()))
        return false;
    return ::isatty(STDOUT_FILENO) == 1 || ::isatty(STDERR_FILENO) == 1;
#endif
}

// The sound and display libraries under SDL (ALSA, JACK, Wayland's client)
// print to the file descriptor itself, not through anything SDL could
// redirect, and ALSA's own error hook needs ALSA linked in. So descriptor 2
// is pointed at /dev/null for the call and put back after; what failed is
// still known from SDL_GetError.
void withErrorsSilenced(const std::function<void()>& noisy) {
    std::lock_guard<std::mutex> lock(errorStream);
#ifdef _WIN32
    // SDL's Windows drivers print nothing of their own.
    noisy();
#else
    std::fflush(stderr);
    struct Restore {
        int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        ~Restore() {
            if (saved < 0) return;
            std::fflush(stderr);
            dup2(saved, STDERR_FILENO);
            close(saved);
        }
    } restore;
    if (restore.saved < 0) {
        noisy();
        return;
    }
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        dup2(null, STDERR_FILENO);
        close(null);
    }
    noisy();
#endif
}
