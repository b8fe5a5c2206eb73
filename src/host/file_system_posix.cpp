// SPDX-License-Identifier: GPL-3.0-or-later
// The file layer's operations on Linux.
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <system_error>

#include "host/file_system.h"
#include "host/posix_files.h"

namespace {

using posix::failed;
using posix::fd;
using posix::kindOf;

unsigned temporaryCounter = 0;

// A name of its own beside the target, as every host makes it (files.cpp
// knows it again to clear what a killed game left). Neither O_EXCL nor a
// link follows a link that is already there, nor takes an existing file.
std::string temporaryName(const std::string& target) {
    return target + ".new." + std::to_string(::getpid()) + "." + std::to_string(++temporaryCounter);
}

mode_t newFileMode(const std::string& target) {
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0) return info.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0644 & ~mask;
}

// Gives a file made with O_TMPFILE the name `path`; false when something of
// that name is there (EEXIST) or linking is not possible here.
bool linkUnnamed(int descriptor, const std::string& path) {
    const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// A file system without hard links (the browser's) cannot refuse the name
// atomically; the rename stands in where nothing has the name. Only one
// game runs in a page, so nothing comes between the look and the rename.
bool renameWhereNoLinks(const std::string& temp, const std::string& target) {
    if (errno != EMLINK && errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP) return false;
    struct stat info {};
    if (::lstat(target.c_str(), &info) == 0) {
        errno = EEXIST;
        return false;
    }
    return errno == ENOENT && ::rename(temp.c_str(), target.c_str()) == 0;
}

Placing placeUnnamed(HostFile& file, const std::string& target, bool replace, bool& taken, std::string& why) {
    if (!replace) {
        if (linkUnnamed(fd(file), target)) return file.close() ? Placing::placed : Placing::failed;
        const int error = errno;
        file.close();
        if (error != EEXIST) return Placing::unsupported;
        taken = true;
        why = systemWords(error);
        return Placing::failed;
    }
    std::string temp;
    bool named = false;
    for (int attempt = 0; attempt < 100 && !named; ++attempt) {
        temp = temporaryName(target);
        named = linkUnnamed(fd(file), temp);
        if (!named && errno != EEXIST) break;
    }
    if (!named) {
        file.close();
        return Placing::unsupported;
    }
    bool ok = file.close() || failed(why);
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) ok = failed(why);
    if (!ok) ::unlink(temp.c_str());
    return ok ? Placing::placed : Placing::failed;
}

}  // namespace

bool HostFile::close() {
    if (handle_ == none) return true;
    const int descriptor = static_cast<int>(handle_);
    handle_ = none;
    return ::close(descriptor) == 0;
}

bool openForReading(const std::string& path, HostFile& file, EntryKind& kind, std::string& why) {
    kind = EntryKind::regular;
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) return failed(why);
    file.take(descriptor);
    // Whatever was swapped in since the layer looked is not read either.
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) return failed(why);
    kind = kindOf(info.st_mode);
    if (kind != EntryKind::regular) {
        file.close();
        return false;
    }
    return true;
}

bool openForWriting(const std::string& path, HostFile& file, EntryKind& kind, std::string& why) {
    // A FIFO nobody reads would hold the open for ever; O_NONBLOCK makes it
    // fail at once, and a FIFO with a reader is refused below.
    kind = entryKind(path, why);
    if (kind == EntryKind::unknown) return false;
    if (kind != EntryKind::regular && kind != EntryKind::missing) return false;
    kind = EntryKind::regular;
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (descriptor < 0) return failed(why);
    file.take(descriptor);
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) return failed(why);
    kind = kindOf(info.st_mode);
    if (kind != EntryKind::regular) {
        file.close();
        return false;
    }
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
        ::ftruncate(descriptor, 0) != 0) {
        failed(why);
        file.close();
        return false;
    }
    return true;
}

bool createBeside(const std::string& target, bool unnamed, HostFile& file, std::string& tempPath,
                  std::string& why) {
    tempPath.clear();
    int descriptor = -1;
    if (unnamed) {
        const std::string folder = std::filesystem::path(target).parent_path().string();
        descriptor = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    }
    for (int attempt = 0; descriptor < 0 && attempt < 100; ++attempt) {
        tempPath = temporaryName(target);
        descriptor = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor < 0 && errno != EEXIST) break;
    }
    if (descriptor < 0) {
        tempPath.clear();
        return failed(why);
    }
    file.take(descriptor);
    // A mode the player gave the file is kept; a failure here costs nothing.
    (void)::fchmod(descriptor, newFileMode(target));
    return true;
}

bool flushToDisk(HostFile& file, std::string& why) {
    return ::fsync(fd(file)) == 0 || failed(why);
}

Placing placeFile(HostFile& file, const std::string& tempPath, const std::string& target, bool replace,
                  bool& taken, std::string& why) {
    taken = false;
    if (tempPath.empty()) return placeUnnamed(file, target, replace, taken, why);
    bool ok = file.close() || failed(why);
    if (ok && replace && ::rename(tempPath.c_str(), target.c_str()) != 0) ok = failed(why);
    if (ok && !replace && ::link(tempPath.c_str(), target.c_str()) != 0 &&
        !renameWhereNoLinks(tempPath, target)) {
        taken = errno == EEXIST;
        ok = failed(why);
    }
    if (!ok || !replace) ::unlink(tempPath.c_str());
    return ok ? Placing::placed : Placing::failed;
}

void syncFolder(const std::string& folder) {
    const int descriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    ::fsync(descriptor);
    ::close(descriptor);
}

bool openSpare(const std::string& path, const std::string& modeOf, HostFile& spare) {
#if defined(RENAME_EXCHANGE)
    // Asked before opening, so that no device is ever opened.
    struct stat named {};
    const bool made = ::lstat(path.c_str(), &named) != 0;
    if (made ? errno != ENOENT : !S_ISREG(named.st_mode)) return false;
    const int descriptor =
        ::open(path.c_str(),
               O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (made ? O_CREAT | O_EXCL : 0),
               newFileMode(modeOf));
    if (descriptor < 0) return false;
    spare.take(descriptor);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    struct stat open {};
    // A game that rewrote the spare and swapped it since it was opened here
    // has made it the file itself: that is no spare to write over.
    if (::fcntl(descriptor, F_OFD_SETLK, &whole) != 0 || ::fstat(descriptor, &open) != 0 ||
        ::lstat(path.c_str(), &named) != 0 || named.st_ino != open.st_ino || named.st_dev != open.st_dev ||
        !S_ISREG(open.st_mode) || open.st_nlink != 1 || open.st_uid != ::geteuid()) {
        spare.close();
        return false;
    }
    // A mode the player gave the file is kept; a failure here costs nothing.
    (void)::fchmod(descriptor, newFileMode(modeOf));
    return true;
#else
    (void)path;
    (void)modeOf;
    (void)spare;
    return false;
#endif
}

bool cutTo(HostFile& file, size_t size, std::string& why) {
    return ::ftruncate(fd(file), static_cast<off_t>(size)) == 0 || failed(why);
}

bool swapWithSpare(HostFile& spare, const std::string& sparePath, const std::string& target,
                   std::string& why) {
#if defined(RENAME_EXCHANGE)
    const bool swapped =
        ::renameat2(AT_FDCWD, sparePath.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0 ||
        failed(why);
#else
    (void)sparePath;
    (void)target;
    why = systemWords(ENOSYS);
    const bool swapped = false;
#endif
    return spare.close() && swapped;
}

bool tryLock(const std::string& path, bool exclusive, bool create, HostFile& lock, bool& busy, bool& missing,
             std::string& why) {
    busy = missing = false;
    const int flags = O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC;
    int descriptor = ::open(path.c_str(), O_RDWR | flags | (create ? O_CREAT : 0), 0644);
    // A reader may lock a file it may not write.
    if (descriptor < 0 && errno == EACCES && !exclusive) descriptor = ::open(path.c_str(), O_RDONLY | flags);
    if (descriptor < 0) {
        missing = errno == ENOENT;
        return failed(why);
    }
    lock.take(descriptor);
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) return failed(why);
    if (!S_ISREG(info.st_mode)) {
        lock.close();
        why = "the lock file is not a regular file";
        return false;
    }
    // The first byte, as Wine locks it for LockFileEx over the same range.
    struct flock range {};
    range.l_type = exclusive ? F_WRLCK : F_RDLCK;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 1;
    // Held by this open file, not the process: two locks of one game
    // exclude each other too, and closing another descriptor of the file
    // lets go of nothing.
    const int command = F_OFD_SETLK;
    for (;;) {
        if (::fcntl(descriptor, command, &range) == 0) return true;
        if (errno != EINTR) break;
    }
    busy = errno == EAGAIN || errno == EACCES;
    const bool ok = failed(why);
    lock.close();
    return ok;
}

bool processRunning(uint64_t pid) {
    if (pid == 0 || pid > static_cast<uint64_t>(INT_MAX)) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

uint64_t currentProcess() {
    return static_cast<uint64_t>(::getpid());
}
