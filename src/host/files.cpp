// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <system_error>
#include <thread>

#include "host/paths.h"
#include "host/testing.h"

namespace fs = std::filesystem;

namespace {

std::optional<size_t> injectedWriteStop;
int injectedWriteError = 0;
int injectedReadError = 0;
uint64_t bytesReadFromSaves = 0;
int lockWaitMs = 3000;
unsigned tempCounter = 0;
bool unnamedTemporaries = true;
std::function<void()> saveWrittenHook;

bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool plainName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

std::optional<std::string> findIn(const std::string& dir, const std::string& name) {
    if (dir.empty() || !plainName(name)) return std::nullopt;
    std::error_code ec;
    fs::path exact = fs::path(dir) / name;
    if (fs::is_regular_file(exact, ec)) return exact.string();
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (sameName(it->path().filename().string(), name) && it->is_regular_file(ec))
            return it->path().string();
    }
    return std::nullopt;
}

// Any entry of that name, whatever it is: a folder or a FIFO under the
// saved-game file's name must be refused, not taken for a missing file.
std::optional<std::string> findEntry(const std::string& dir, const std::string& name) {
    if (dir.empty() || !plainName(name)) return std::nullopt;
    std::error_code ec;
    fs::path exact = fs::path(dir) / name;
    if (fs::exists(fs::symlink_status(exact, ec))) return exact.string();
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (sameName(it->path().filename().string(), name)) return it->path().string();
    }
    return std::nullopt;
}

std::string systemWords(int error) {
    return std::generic_category().message(error);
}

bool fail(FileStatus& status, FileFault fault, const std::string& reason) {
    status.fault = fault;
    status.reason = reason;
    return false;
}

const char* oddKind(mode_t mode) {
    if (S_ISDIR(mode)) return "is a folder";
    if (S_ISFIFO(mode)) return "is a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device";
    if (S_ISSOCK(mode)) return "is a socket";
    return "is not a regular file";
}

// Asked before opening: opening a FIFO can wait forever and opening a device
// can set it going.
bool usableFile(const std::string& path, FileStatus& status) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        const int error = errno;
        struct stat link {};
        if (error == ENOENT && ::lstat(path.c_str(), &link) == 0)
            return fail(status, FileFault::readError, "is a link to nothing");
        return fail(status, error == ENOENT ? FileFault::missing : FileFault::readError, systemWords(error));
    }
    if (!S_ISREG(info.st_mode)) return fail(status, FileFault::oddFile, oddKind(info.st_mode));
    return true;
}

int openForReading(const std::string& path, FileStatus& status) {
    if (!usableFile(path, status)) return -1;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        fail(status, FileFault::readError, systemWords(errno));
        return -1;
    }
    // Whatever was swapped in since the question is not read either.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        fail(status, FileFault::oddFile, oddKind(info.st_mode));
        return -1;
    }
    return fd;
}

// Reads until `limit` bytes or the end; never sized by what the file claims.
bool readUpTo(int fd, size_t limit, std::vector<uint8_t>& bytes, bool counted, FileStatus& status) {
    if (counted && injectedReadError != 0) {
        const int error = injectedReadError;
        injectedReadError = 0;
        return fail(status, FileFault::readError, systemWords(error));
    }
    bytes.clear();
    while (bytes.size() < limit) {
        const size_t chunk = std::min<size_t>(limit - bytes.size(), 65536);
        const size_t have = bytes.size();
        bytes.resize(have + chunk);
        const ssize_t got = ::read(fd, bytes.data() + have, chunk);
        if (got < 0 && errno == EINTR) {
            bytes.resize(have);
            continue;
        }
        if (got < 0) {
            const int error = errno;
            bytes.clear();
            return fail(status, FileFault::readError, systemWords(error));
        }
        bytes.resize(have + static_cast<size_t>(got));
        if (counted) bytesReadFromSaves += static_cast<uint64_t>(got);
        if (got == 0) break;
    }
    return true;
}

// Locks the file that the path names now. A game that renamed a new file
// over it while this one waited leaves the lock on a file nobody reads any
// more, so the lock is taken again on the one that stands there.
int openLocked(const std::string& path, int operation, FileStatus& status) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lockWaitMs);
    for (;;) {
        const int fd = openForReading(path, status);
        if (fd < 0) return -1;
        bool held = false;
        for (;;) {
            if (::flock(fd, operation | LOCK_NB) == 0) {
                held = true;
                break;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) break;
            if (std::chrono::steady_clock::now() >= deadline) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (!held) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK || error == EINTR)
                fail(status, FileFault::locked,
                     "another game held it for " + std::to_string(lockWaitMs) + " ms");
            else
                fail(status, FileFault::readError, systemWords(error));
            return -1;
        }
        struct stat mine {};
        struct stat standing {};
        if (::fstat(fd, &mine) == 0 && ::stat(path.c_str(), &standing) == 0 &&
            mine.st_dev == standing.st_dev && mine.st_ino == standing.st_ino)
            return fd;
        ::close(fd);
        if (std::chrono::steady_clock::now() >= deadline) {
            fail(status, FileFault::locked, "another game kept replacing it");
            return -1;
        }
    }
}

// Where a write lands: a link is followed to its target, which is replaced
// and stays the link's target.
std::optional<std::string> writtenPath(const std::string& entry, FileStatus& status) {
    struct stat info {};
    if (::lstat(entry.c_str(), &info) != 0) {
        if (errno == ENOENT) return entry;
        fail(status, FileFault::writeError, systemWords(errno));
        return std::nullopt;
    }
    if (!S_ISLNK(info.st_mode)) {
        if (!S_ISREG(info.st_mode)) {
            fail(status, FileFault::oddFile, oddKind(info.st_mode));
            return std::nullopt;
        }
        return entry;
    }
    char* target = ::realpath(entry.c_str(), nullptr);
    if (!target) {
        fail(status, FileFault::writeError, "is a link to nothing");
        return std::nullopt;
    }
    std::string resolved = target;
    std::free(target);
    if (!usableFile(resolved, status)) return std::nullopt;
    return resolved;
}

mode_t newFileMode(const std::string& target) {
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0) return info.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0644 & ~mask;
}

bool writeAll(int fd, const uint8_t* data, size_t length, FileStatus& status) {
    if (injectedWriteError != 0) {
        const int error = injectedWriteError;
        injectedWriteError = 0;
        return fail(status, FileFault::writeError, systemWords(error));
    }
    const std::optional<size_t> stop = injectedWriteStop;
    injectedWriteStop.reset();
    size_t left = stop ? std::min(length, *stop) : length;
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0)
            return fail(status, FileFault::writeError, systemWords(written < 0 ? errno : ENOSPC));
        data += written;
        left -= static_cast<size_t>(written);
    }
    if (stop && *stop < length) return fail(status, FileFault::writeError, systemWords(ENOSPC));
    return true;
}

// A power cut is what the syncs guard against; a headless run is a test or a
// replay, and a killed process loses nothing the kernel already holds. Without
// them a scripted campaign runs ten times faster.
bool durable() {
    return folders().durable;
}

void syncDirectory(const fs::path& dir) {
    if (!durable()) return;
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A name of its own beside the target. Neither O_EXCL nor a link follows a
// link that is already there, nor takes an existing file.
std::string temporaryName(const std::string& target) {
    return target + ".new." + std::to_string(::getpid()) + "." + std::to_string(++tempCounter);
}

int openNamedTemporary(const std::string& target, std::string& tempPath) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = temporaryName(target);
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Gives a file made with O_TMPFILE the name `path`; false when something of
// that name is there (EEXIST) or linking is not possible here.
bool linkUnnamed(int fd, const std::string& path) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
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

enum class Placing : uint8_t { placed, failed, unsupported };

// The bytes must be on the disk before the name points at them; otherwise a
// power cut just after can leave an empty file. `replace` false puts the
// file in place only where nothing of that name is. Unnamed, the new file
// has no name until it is complete, so a game killed while writing it
// leaves nothing behind.
Placing writeAndPlace(const std::string& target, const std::vector<uint8_t>& bytes, bool replace,
                      bool unnamed, FileStatus& status) {
    std::string temp;
    const std::string dir = fs::path(target).parent_path().string();
    const int fd = unnamed ? ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600)
                           : openNamedTemporary(target, temp);
    if (fd < 0 && unnamed) return Placing::unsupported;
    if (fd < 0) return fail(status, FileFault::writeError, systemWords(errno)), Placing::failed;
    // A mode the player gave the file is kept; a failure here costs nothing.
    (void)::fchmod(fd, newFileMode(target));
    bool ok = writeAll(fd, bytes.data(), bytes.size(), status);
    if (ok && durable() && ::fsync(fd) != 0) ok = fail(status, FileFault::writeError, systemWords(errno));
    bool named = !unnamed;
    if (ok && unnamed && replace) {
        for (int attempt = 0; attempt < 100 && !named; ++attempt) {
            temp = temporaryName(target);
            named = linkUnnamed(fd, temp);
            if (!named && errno != EEXIST) break;
        }
        if (!named) {
            ::close(fd);
            return Placing::unsupported;
        }
    }
    if (ok && unnamed && !replace && !linkUnnamed(fd, target)) {
        const int error = errno;
        ::close(fd);
        if (error != EEXIST) return Placing::unsupported;
        return fail(status, FileFault::writeError, systemWords(error)), Placing::failed;
    }
    if (::close(fd) != 0 && ok) ok = fail(status, FileFault::writeError, systemWords(errno));
    if (ok && replace && ::rename(temp.c_str(), target.c_str()) != 0)
        ok = fail(status, FileFault::writeError, systemWords(errno));
    if (ok && !replace && !unnamed && ::link(temp.c_str(), target.c_str()) != 0 &&
        !renameWhereNoLinks(temp, target))
        ok = fail(status, FileFault::writeError, systemWords(errno));
    if (named && (!ok || !replace)) ::unlink(temp.c_str());
    if (ok) syncDirectory(dir);
    return ok ? Placing::placed : Placing::failed;
}

bool putInPlace(const std::string& target, const std::vector<uint8_t>& bytes, bool replace,
                FileStatus& status) {
    Placing placing = writeAndPlace(target, bytes, replace, unnamedTemporaries, status);
    if (placing == Placing::unsupported) placing = writeAndPlace(target, bytes, replace, false, status);
    if (placing == Placing::placed && saveWrittenHook) saveWrittenHook();
    return placing == Placing::placed;
}

bool prepareSaveFolder(const std::string& name, FileStatus& status) {
    status = FileStatus{};
    if (saveDirectory().empty() || !plainName(name))
        return fail(status, FileFault::writeError, "no save folder");
    std::error_code ec;
    fs::create_directories(saveDirectory(), ec);
    // Keep the player's existing spelling of the name.
    status.path = findEntry(saveDirectory(), name).value_or((fs::path(saveDirectory()) / name).string());
    return true;
}

}  // namespace

std::optional<std::string> findDataFile(const std::string& name) {
    return findIn(folders().data, name);
}

std::optional<std::vector<uint8_t>> readDataFile(const std::string& name) {
    const std::optional<std::string> path = findDataFile(name);
    if (!path) return std::nullopt;
    FileStatus status;
    const int fd = openForReading(*path, status);
    if (fd < 0) return std::nullopt;
    std::vector<uint8_t> bytes;
    const bool ok = readUpTo(fd, SIZE_MAX, bytes, false, status);
    ::close(fd);
    if (!ok) return std::nullopt;
    return bytes;
}

std::string saveDirectory() {
    return folders().save;
}

std::optional<std::string> findSaveFile(const std::string& name) {
    return findIn(saveDirectory(), name);
}

std::optional<std::vector<uint8_t>> readSaveFile(const std::string& name, size_t limit, FileStatus& status) {
    status = FileStatus{};
    const std::optional<std::string> path = findEntry(saveDirectory(), name);
    status.path = path.value_or((fs::path(saveDirectory()) / name).string());
    if (!path) {
        fail(status, FileFault::missing, systemWords(ENOENT));
        return std::nullopt;
    }
    const int fd = openLocked(*path, LOCK_SH, status);
    if (fd < 0) return std::nullopt;
    std::vector<uint8_t> bytes;
    const bool ok = readUpTo(fd, limit, bytes, true, status);
    ::close(fd);
    if (!ok) return std::nullopt;
    return bytes;
}

std::optional<std::vector<uint8_t>> readSaveFile(const std::string& name) {
    FileStatus status;
    return readSaveFile(name, size_t{1} << 20, status);
}

bool writeSaveFile(const std::string& name, const std::vector<uint8_t>& bytes, FileStatus& status) {
    if (!prepareSaveFolder(name, status)) return false;
    const std::optional<std::string> target = writtenPath(status.path, status);
    return target && putInPlace(*target, bytes, true, status);
}

bool writeSaveFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    FileStatus status;
    return writeSaveFile(name, bytes, status);
}

bool createSaveFile(const std::string& name, const std::vector<uint8_t>& bytes, FileStatus& status) {
    if (!prepareSaveFolder(name, status)) return false;
    if (findEntry(saveDirectory(), name)) return true;
    if (putInPlace(status.path, bytes, false, status)) return true;
    // Another game made it first: its copy stands.
    if (findEntry(saveDirectory(), name)) {
        status = FileStatus{FileFault::none, status.path, {}};
        return true;
    }
    return false;
}

bool patchSaveFile(const std::string& name, size_t size, size_t offset, const std::vector<uint8_t>& patch,
                   const std::vector<uint8_t>* initial, FileStatus& status) {
    if (offset > size || patch.size() > size - offset)
        return fail(status, FileFault::writeError, "no such place");
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!prepareSaveFolder(name, status)) return false;
        const std::optional<std::string> entry = findEntry(saveDirectory(), name);
        std::vector<uint8_t> bytes;
        if (!entry) {
            if (!initial) return fail(status, FileFault::missing, systemWords(ENOENT));
            if (initial->size() < size)
                return fail(status, FileFault::tooShort, "the installed file is too short");
            bytes.assign(initial->begin(), initial->begin() + static_cast<std::ptrdiff_t>(size));
            std::copy(patch.begin(), patch.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
            if (putInPlace(status.path, bytes, false, status)) return true;
            if (!findEntry(saveDirectory(), name)) return false;
            continue;  // another game made the file meanwhile: change that one
        }
        const int fd = openLocked(*entry, LOCK_EX, status);
        if (fd < 0) return false;
        bool ok = readUpTo(fd, size, bytes, true, status);
        if (ok && bytes.size() < size)
            ok = fail(status, FileFault::tooShort,
                      std::to_string(bytes.size()) + " bytes where " + std::to_string(size) + " are needed");
        std::optional<std::string> target;
        if (ok) target = writtenPath(*entry, status);
        if (ok && target) {
            std::copy(patch.begin(), patch.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
            ok = putInPlace(*target, bytes, true, status);
        }
        ::close(fd);
        return ok && target;
    }
    return fail(status, FileFault::writeError, "the file kept changing");
}

std::optional<std::vector<uint8_t>> readPlainFile(const std::string& path, size_t limit, FileStatus& status) {
    status = FileStatus{FileFault::none, path, {}};
    const int fd = openForReading(path, status);
    if (fd < 0) return std::nullopt;
    std::vector<uint8_t> bytes;
    const bool ok = readUpTo(fd, limit + 1, bytes, false, status);
    ::close(fd);
    if (!ok) return std::nullopt;
    if (bytes.size() > limit) {
        fail(status, FileFault::readError, "is longer than " + std::to_string(limit) + " bytes");
        return std::nullopt;
    }
    return bytes;
}

bool writePlainFile(const std::string& path, const std::vector<uint8_t>& bytes, FileStatus& status) {
    status = FileStatus{FileFault::none, path, {}};
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    const std::optional<std::string> target = writtenPath(path, status);
    return target && putInPlace(*target, bytes, true, status);
}

void setSaveLockWait(int milliseconds) {
    lockWaitMs = std::max(0, milliseconds);
}

void failNextSaveWriteAfter(size_t bytes) {
    injectedWriteStop = bytes;
}

void failNextSaveWriteWith(int error) {
    injectedWriteError = error;
}

void failNextSaveReadWith(int error) {
    injectedReadError = error;
}

void useUnnamedTemporaries(bool on) {
    unnamedTemporaries = on;
}

uint64_t saveBytesRead() {
    return bytesReadFromSaves;
}

void setSaveWrittenHook(std::function<void()> hook) {
    saveWrittenHook = std::move(hook);
}
