// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/console.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <mutex>

namespace {

std::mutex errorStream;

}  // namespace

void writeTextLine(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void writeErrorLine(const std::string& line) {
    std::lock_guard<std::mutex> lock(errorStream);
    std::fputs(line.c_str(), stderr);
    std::fputc('\n', stderr);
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
