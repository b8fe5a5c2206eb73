// SPDX-License-Identifier: GPL-3.0-or-later
// The file layer's rules, the same on every host: which name is the file,
// what is refused before it is opened, how a new file takes the old one's
// place, and the lock between two games. The host's own calls are behind
// host/file_system.h.
#include "host/files.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <filesystem>
#include <system_error>
#include <thread>

#include "host/file_system.h"
#include "host/host.h"
#include "host/paths.h"
#include "host/testing.h"

namespace fs = std::filesystem;

namespace {

std::optional<size_t> injectedWriteStop;
int injectedWriteError = 0;
int injectedReadError = 0;
uint64_t bytesReadFromSaves = 0;
int lockWaitMs = 3000;
bool unnamedTemporaries = true;

bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// A name inside the folder: a slash, a backslash or a drive letter would
// reach outside it.
bool plainName(const std::string& name) {
    return !name.empty() && name.find_first_of(std::string("/\\:\0", 4)) == std::string::npos &&
           name != "." && name != "..";
}

std::string inFolder(const std::string& dir, const std::string& name) {
    return hostName(hostPath(dir) / hostPath(name));
}

// The entry of that name, whatever its letter case. `anyKind` takes anything
// that stands there, even a link to nothing: a folder or a FIFO under the
// saved-game file's name must be refused, not taken for a missing file.
// Without it only a regular file (or a link to one) is found.
std::optional<std::string> findIn(const std::string& dir, const std::string& name, bool anyKind) {
    if (dir.empty() || !plainName(name)) return std::nullopt;
    std::error_code ec;
    const fs::path exact = hostPath(dir) / hostPath(name);
    if (anyKind ? fs::exists(fs::symlink_status(exact, ec)) : fs::is_regular_file(exact, ec))
        return hostName(exact);
    for (fs::directory_iterator it(hostPath(dir), ec), end; !ec && it != end; it.increment(ec)) {
        if (sameName(hostName(it->path().filename()), name) && (anyKind || it->is_regular_file(ec)))
            return hostName(it->path());
    }
    return std::nullopt;
}

std::optional<std::string> findEntry(const std::string& dir, const std::string& name) {
    return findIn(dir, name, true);
}

bool fail(FileStatus& status, FileFault fault, const std::string& reason) {
    status.fault = fault;
    status.reason = reason;
    return false;
}

}  // namespace

const char* kindWords(EntryKind kind) {
    switch (kind) {
        case EntryKind::folder:
            return "is a folder";
        case EntryKind::fifo:
            return "is a FIFO";
        case EntryKind::device:
            return "is a device";
        case EntryKind::socket:
            return "is a socket";
        case EntryKind::brokenLink:
            return "is a link to nothing";
        default:
            break;
    }
    return "is not a regular file";
}

namespace {

// Asked before opening: opening a FIFO can wait forever and opening a device
// can set it going.
bool usableFile(const std::string& path, FileStatus& status) {
    std::string why;
    switch (const EntryKind kind = entryKind(path, why)) {
        case EntryKind::regular:
            return true;
        case EntryKind::missing:
            return fail(status, FileFault::missing, systemWords(ENOENT));
        case EntryKind::brokenLink:
            return fail(status, FileFault::readError, kindWords(kind));
        case EntryKind::unknown:
            return fail(status, FileFault::readError, why);
        default:
            return fail(status, FileFault::oddFile, kindWords(kind));
    }
}

bool openChecked(const std::string& path, HostFile& file, FileStatus& status) {
    if (!usableFile(path, status)) return false;
    EntryKind kind = EntryKind::regular;
    std::string why;
    if (openForReading(path, file, kind, why)) return true;
    // Whatever was swapped in since the question is not read either.
    if (kind != EntryKind::regular) return fail(status, FileFault::oddFile, kindWords(kind));
    return fail(status, FileFault::readError, why);
}

// Reads until `limit` bytes or the end; never sized by what the file claims.
bool readUpTo(HostFile& file, size_t limit, std::vector<uint8_t>& bytes, bool counted, FileStatus& status) {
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
        size_t got = 0;
        std::string why;
        if (!readSome(file, bytes.data() + have, chunk, got, why)) {
            bytes.clear();
            return fail(status, FileFault::readError, why);
        }
        bytes.resize(have + got);
        if (counted) bytesReadFromSaves += got;
        if (got == 0) break;
    }
    return true;
}

// The lock of a file lives beside it, in a file of its own that nothing
// replaces, so that a game holds it across the move of the new file over the
// old one: another game waiting for it then reads the new file, never the
// old one it would write back over the first game's save.
std::string lockFileOf(const std::string& file) {
    return file + ".lock";
}

// A writer makes the lock file; a reader finds none where no game ever wrote
// the file under a lock, and reads without one: every file is put in place
// whole, so a reader sees the old one or the new one.
bool takeLock(const std::string& file, bool exclusive, HostFile& lock, FileStatus& status) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lockWaitMs);
    for (;;) {
        bool busy = false;
        bool missing = false;
        std::string why;
        if (tryLock(lockFileOf(file), exclusive, exclusive, lock, busy, missing, why)) return true;
        if (!busy && !exclusive) return true;
        if (!busy)
            return fail(status, FileFault::writeError, "its lock file " + lockFileOf(file) + ": " + why);
        if (std::chrono::steady_clock::now() >= deadline)
            return fail(status, FileFault::locked,
                        "another game held it for " + std::to_string(lockWaitMs) + " ms");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Whether the file a link leads to is one of `kind`: read, as every file
// is, only when it is a regular file. False with the fault in `status` when
// it could not be read.
bool linkLeadsToKind(const std::string& target, const FileKind& kind, FileStatus& status) {
    if (!kind.holds) return false;
    HostFile file;
    std::vector<uint8_t> start;
    return openChecked(target, file, status) && readUpTo(file, kind.limit, start, false, status) &&
           kind.holds(start);
}

bool notOfKind(FileStatus& status, const FileKind& kind) {
    return fail(status, FileFault::oddFile, std::string("is a link to a file that is no ") + kind.name);
}

// Where the bytes of `entry` go: a link to a file of `kind` is followed to
// its target, which is replaced and stays the link's target; any other link
// is itself replaced, or the write refused.
std::optional<std::string> writtenPath(const std::string& entry, const FileKind& kind, FileStatus& status) {
    std::string why;
    if (!isLink(entry)) {
        const EntryKind found = entryKind(entry, why);
        if (found == EntryKind::missing || found == EntryKind::regular) return entry;
        fail(status, found == EntryKind::unknown ? FileFault::writeError : FileFault::oddFile,
             found == EntryKind::unknown ? why : kindWords(found));
        return std::nullopt;
    }
    const std::string target = linkTarget(entry, why);
    FileStatus read;
    if (!target.empty() && linkLeadsToKind(target, kind, read)) return target;
    if (kind.replacesLink) return entry;
    if (target.empty())
        fail(status, FileFault::oddFile, "is a link to nothing");
    else if (read.fault != FileFault::none)
        fail(status, read.fault, read.reason);
    else
        notOfKind(status, kind);
    return std::nullopt;
}

bool writeBytes(HostFile& file, const std::vector<uint8_t>& bytes, FileStatus& status) {
    if (injectedWriteError != 0) {
        const int error = injectedWriteError;
        injectedWriteError = 0;
        return fail(status, FileFault::writeError, systemWords(error));
    }
    const std::optional<size_t> stop = injectedWriteStop;
    injectedWriteStop.reset();
    const size_t length = stop ? std::min(bytes.size(), *stop) : bytes.size();
    std::string why;
    if (!writeAll(file, bytes.data(), length, why)) return fail(status, FileFault::writeError, why);
    if (length < bytes.size()) return fail(status, FileFault::writeError, systemWords(ENOSPC));
    return true;
}

// The bytes must be on the disk before the name points at them; otherwise a
// power cut just after can leave an empty file. `replace` false puts the file
// in place only where nothing of that name is (`taken` when something was).
// Unnamed where the host can, the new file has no name until it is complete,
// so a game killed while writing it leaves nothing behind.
bool putInPlace(const std::string& target, const std::vector<uint8_t>& bytes, bool replace,
                FileStatus& status, bool* taken = nullptr) {
    const bool durable = folders().durable;
    for (const bool unnamed : {unnamedTemporaries, false}) {
        HostFile file;
        std::string temp;
        std::string why;
        if (!createBeside(target, unnamed, file, temp, why)) return fail(status, FileFault::writeError, why);
        bool ok = writeBytes(file, bytes, status);
        if (ok && durable && !flushToDisk(file, why)) ok = fail(status, FileFault::writeError, why);
        if (!ok) {
            discardFile(file, temp);
            return false;
        }
        bool stood = false;
        const Placing placing = placeFile(file, temp, target, replace, stood, why);
        if (placing == Placing::unsupported) continue;
        if (placing == Placing::failed) {
            if (taken) *taken = stood;
            return fail(status, FileFault::writeError, why);
        }
        if (durable) syncFolder(hostName(hostPath(target).parent_path()));
        return true;
    }
    return fail(status, FileFault::writeError, "no new file could be named here");
}

// Where the spare serves, true with `used`; false only for a failure of the
// write itself, which leaves the file as it was.
bool writeOverSpare(const std::string& target, const std::vector<uint8_t>& bytes, bool& used,
                    FileStatus& status) {
    used = false;
    std::string why;
    if (isLink(target) || entryKind(target, why) != EntryKind::regular) return true;
    const std::string sparePath = target + ".old";
    HostFile spare;
    if (!openSpare(sparePath, target, spare)) return true;
    used = true;
    if (!writeBytes(spare, bytes, status)) return false;
    if (!cutTo(spare, bytes.size(), why)) return fail(status, FileFault::writeError, why);
    const bool durable = folders().durable;
    if (durable && !flushToDisk(spare, why)) return fail(status, FileFault::writeError, why);
    if (!swapWithSpare(spare, sparePath, target, why)) return fail(status, FileFault::writeError, why);
    if (durable) syncFolder(hostName(hostPath(target).parent_path()));
    return true;
}

bool prepareSaveFolder(const std::string& name, FileStatus& status) {
    status = FileStatus{};
    if (saveDirectory().empty() || !plainName(name))
        return fail(status, FileFault::writeError, "no save folder");
    std::error_code ec;
    fs::create_directories(hostPath(saveDirectory()), ec);
    // Keep the player's existing spelling of the name.
    status.path = findEntry(saveDirectory(), name).value_or(inFolder(saveDirectory(), name));
    return true;
}

}  // namespace

std::optional<std::string> findDataFile(const std::string& name) {
    return findIn(folders().data, name, false);
}

std::optional<std::vector<uint8_t>> readDataFile(const std::string& name) {
    const std::optional<std::string> path = findDataFile(name);
    if (!path) return std::nullopt;
    FileStatus status;
    HostFile file;
    std::vector<uint8_t> bytes;
    if (!openChecked(*path, file, status) || !readUpTo(file, SIZE_MAX, bytes, false, status))
        return std::nullopt;
    return bytes;
}

std::string saveDirectory() {
    return folders().save;
}

std::optional<std::string> findSaveFile(const std::string& name) {
    return findIn(saveDirectory(), name, false);
}

std::optional<std::vector<uint8_t>> readSaveFile(const std::string& name, size_t limit, FileStatus& status,
                                                 const FileKind& kind) {
    status = FileStatus{};
    const std::optional<std::string> path = findEntry(saveDirectory(), name);
    status.path = path.value_or(inFolder(saveDirectory(), name));
    if (!path) {
        fail(status, FileFault::missing, systemWords(ENOENT));
        return std::nullopt;
    }
    if (!usableFile(*path, status)) return std::nullopt;
    std::string why;
    const std::string bytesAt = isLink(*path) ? linkTarget(*path, why) : *path;
    if (kind.holds && bytesAt != *path && !linkLeadsToKind(bytesAt, kind, status)) {
        if (status.fault == FileFault::none) notOfKind(status, kind);
        return std::nullopt;
    }
    HostFile lock;
    if (!takeLock(bytesAt.empty() ? *path : bytesAt, false, lock, status)) return std::nullopt;
    HostFile file;
    std::vector<uint8_t> bytes;
    if (!openChecked(*path, file, status) || !readUpTo(file, limit, bytes, true, status)) return std::nullopt;
    return bytes;
}

std::optional<std::vector<uint8_t>> readSaveFile(const std::string& name) {
    FileStatus status;
    return readSaveFile(name, size_t{1} << 20, status);
}

bool writeSaveFile(const std::string& name, const std::vector<uint8_t>& bytes, FileStatus& status,
                   const FileKind& kind) {
    if (!prepareSaveFolder(name, status)) return false;
    const std::optional<std::string> target = writtenPath(status.path, kind, status);
    return target && putInPlace(*target, bytes, true, status);
}

bool writeSaveFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    FileStatus status;
    return writeSaveFile(name, bytes, status);
}

bool rewriteSaveFile(const std::string& name, const std::vector<uint8_t>& bytes, FileStatus& status,
                     const FileKind& kind) {
    if (!prepareSaveFolder(name, status)) return false;
    const std::optional<std::string> target = writtenPath(status.path, kind, status);
    if (!target) return false;
    bool used = false;
    if (!writeOverSpare(*target, bytes, used, status)) return false;
    return used || putInPlace(*target, bytes, true, status);
}

bool createSaveFile(const std::string& name, const std::vector<uint8_t>& bytes, FileStatus& status) {
    if (!prepareSaveFolder(name, status)) return false;
    if (findEntry(saveDirectory(), name)) return true;
    bool taken = false;
    if (putInPlace(status.path, bytes, false, status, &taken)) return true;
    // Another game made it first: its copy stands.
    if (taken || findEntry(saveDirectory(), name)) {
        status = FileStatus{FileFault::none, status.path, {}};
        return true;
    }
    return false;
}

bool patchSaveFile(const std::string& name, size_t size, size_t offset, const std::vector<uint8_t>& patch,
                   const std::vector<uint8_t>* initial, FileStatus& status, const FileKind& kind) {
    if (offset > size || patch.size() > size - offset)
        return fail(status, FileFault::writeError, "no such place");
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!prepareSaveFolder(name, status)) return false;
        const std::optional<std::string> target = writtenPath(status.path, kind, status);
        if (!target) return false;
        // What a link that is not followed leads to is no base for the patch.
        if (isLink(*target)) return notOfKind(status, kind);
        // From reading the file to the new one standing in its place, no
        // other game reads or writes it.
        HostFile lock;
        if (!takeLock(*target, true, lock, status)) return false;
        const std::optional<std::string> entry = findEntry(saveDirectory(), name);
        std::vector<uint8_t> bytes;
        if (!entry) {
            if (!initial) return fail(status, FileFault::missing, systemWords(ENOENT));
            if (initial->size() < size)
                return fail(status, FileFault::tooShort, "the installed file is too short");
            bytes.assign(initial->begin(), initial->begin() + static_cast<std::ptrdiff_t>(size));
            std::copy(patch.begin(), patch.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
            bool taken = false;
            if (putInPlace(status.path, bytes, false, status, &taken)) return true;
            if (!taken) return false;
            continue;  // another game made the file meanwhile: change that one
        }
        HostFile file;
        if (!openChecked(*entry, file, status) || !readUpTo(file, size, bytes, true, status)) return false;
        if (bytes.size() < size)
            return fail(
                status, FileFault::tooShort,
                std::to_string(bytes.size()) + " bytes where " + std::to_string(size) + " are needed");
        file.close();
        std::copy(patch.begin(), patch.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
        return putInPlace(*target, bytes, true, status);
    }
    return fail(status, FileFault::writeError, "the file kept changing");
}

std::optional<std::vector<uint8_t>> readPlainFile(const std::string& path, size_t limit, FileStatus& status) {
    status = FileStatus{FileFault::none, path, {}};
    HostFile file;
    std::vector<uint8_t> bytes;
    if (!openChecked(path, file, status) || !readUpTo(file, limit + 1, bytes, false, status))
        return std::nullopt;
    if (bytes.size() > limit) {
        fail(status, FileFault::readError, "is longer than " + std::to_string(limit) + " bytes");
        return std::nullopt;
    }
    return bytes;
}

bool writePlainFile(const std::string& path, const std::vector<uint8_t>& bytes, FileStatus& status,
                    const FileKind& kind) {
    status = FileStatus{FileFault::none, path, {}};
    std::error_code ec;
    fs::create_directories(hostPath(path).parent_path(), ec);
    const std::optional<std::string> target = writtenPath(path, kind, status);
    return target && putInPlace(*target, bytes, true, status);
}

bool writeOwnFile(const std::string& path, const std::vector<uint8_t>& bytes, FileStatus& status) {
    status = FileStatus{FileFault::none, path, {}};
    const std::optional<std::string> target = writtenPath(path, ownFile, status);
    return target && putInPlace(*target, bytes, true, status);
}

bool createNewFile(const std::string& path, const std::vector<uint8_t>& bytes, FileStatus& status) {
    status = FileStatus{FileFault::none, path, {}};
    bool taken = false;
    if (putInPlace(path, bytes, false, status, &taken)) return true;
    if (taken) status.fault = FileFault::taken;
    return false;
}

namespace {

// No save takes anywhere near this from naming its file to the move.
constexpr auto staleAfter = std::chrono::minutes(10);

// The process of "NAME.new.PID.N", when `entry` is one of `name`'s.
std::optional<uint64_t> temporaryOf(const std::string& entry, const std::string& name) {
    const std::string head = name + ".new.";
    if (entry.size() <= head.size() || entry.compare(0, head.size(), head) != 0) return std::nullopt;
    const std::string rest = entry.substr(head.size());
    const size_t dot = rest.find('.');
    const auto digits = [](const std::string& text) {
        return !text.empty() && text.size() <= 10 &&
               text.find_first_not_of("0123456789") == std::string::npos;
    };
    if (dot == std::string::npos || !digits(rest.substr(0, dot)) || !digits(rest.substr(dot + 1)))
        return std::nullopt;
    uint64_t pid = 0;
    std::from_chars(rest.data(), rest.data() + dot, pid);
    return pid;
}

void removeStaleBeside(const std::string& file) {
    std::string why;
    const std::string bytesAt = isLink(file) ? linkTarget(file, why) : file;
    if (bytesAt.empty()) return;
    const fs::path where = hostPath(bytesAt);
    const std::string name = hostName(where.filename());
    const auto now = fs::file_time_type::clock::now();
    std::error_code ec;
    for (fs::directory_iterator it(where.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::optional<uint64_t> pid = temporaryOf(hostName(it->path().filename()), name);
        if (!pid) continue;
        std::error_code entryError;
        if (!fs::is_regular_file(it->symlink_status(entryError))) continue;
        const auto written = fs::last_write_time(it->path(), entryError);
        if (entryError || now - written < staleAfter) continue;
        // This process has written nothing yet: what carries its number is
        // another's of long ago.
        if (*pid != currentProcess() && processRunning(*pid)) continue;
        fs::remove(it->path(), entryError);
    }
}

}  // namespace

void removeStaleTemporaries(const std::vector<std::string>& paths) {
    for (const std::string& path : paths)
        if (!path.empty()) removeStaleBeside(path);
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
