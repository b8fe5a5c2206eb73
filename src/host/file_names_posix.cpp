// SPDX-License-Identifier: GPL-3.0-or-later
// The file layer's operations that are the same POSIX calls on Linux and in
// the browser's memory file system.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "host/file_system.h"
#include "host/posix_files.h"

using posix::failed;
using posix::fd;
using posix::kindOf;

// Inspects, reads, writes and discards files through POSIX calls, reporting most failures as a
// false, empty or unknown answer with words in `why`. failed() takes those words from errno, so it
// must run before another call can change it. Reading and writing use the descriptor held by the
// HostFile.
bool posix::failed(std::string& why) {
    why = lastSystemError();
    return false;
}

EntryKind posix::kindOf(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::regular;
    if (S_ISDIR(mode)) return EntryKind::folder;
    if (S_ISFIFO(mode)) return EntryKind::fifo;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return EntryKind::device;
    if (S_ISSOCK(mode)) return EntryKind::socket;
    return EntryKind::other;
}

std::string lastSystemError() {
    return systemWords(errno);
}

EntryKind entryKind(const std::string& path, std::string& why) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) return kindOf(info.st_mode);
    // Kept because the lstat below may overwrite errno.
    const int error = errno;
    struct stat link {};
    // stat follows links, so ENOENT can also mean a link whose target is gone; lstat looks at the
    // name itself.
    if (error == ENOENT && ::lstat(path.c_str(), &link) == 0) return EntryKind::brokenLink;
    if (error == ENOENT) return EntryKind::missing;
    why = systemWords(error);
    return EntryKind::unknown;
}

bool isLink(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

std::string linkTarget(const std::string& path, std::string& why) {
    // Given no buffer, realpath allocates one, which is freed below once copied.
    char* target = ::realpath(path.c_str(), nullptr);
    if (!target) {
        why = "is a link to nothing";
        return {};
    }
    std::string resolved = target;
    std::free(target);
    return resolved;
}

bool readSome(HostFile& file, uint8_t* into, size_t size, size_t& got, std::string& why) {
    for (;;) {
        const ssize_t n = ::read(fd(file), into, size);
        if (n >= 0) {
            got = static_cast<size_t>(n);
            return true;
        }
        // A read interrupted by a signal is tried again; a short read is returned as it is.
        if (errno != EINTR) return failed(why);
    }
}

bool writeAll(HostFile& file, const uint8_t* data, size_t size, std::string& why) {
    while (size > 0) {
        const ssize_t written = ::write(fd(file), data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return failed(why);
        // No progress without an error would repeat forever, so it is reported as a full disk.
        if (written == 0) {
            why = systemWords(ENOSPC);
            return false;
        }
        // A write may take only part: 4096 of 10000 bytes leaves 5904 for the next round.
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

void discardFile(HostFile& file, const std::string& tempPath) {
    file.close();
    // An unnamed file has an empty tempPath and vanishes when closed.
    if (!tempPath.empty()) ::unlink(tempPath.c_str());
}
