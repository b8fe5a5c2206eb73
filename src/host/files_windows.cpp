// SPDX-License-Identifier: GPL-3.0-or-later
// The file layer on Windows: the same promises as on POSIX, through the wide
// API. A new file is written under a name of its own, flushed, and moved over
// the old one with write-through; the lock between two games is LockFileEx on
// the saved-game file. Windows has no links a player makes by accident, so a
// name is the file it names.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <filesystem>
#include <system_error>
#include <thread>

#include "host/files.h"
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
unsigned tempCounter = 0;

bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// A drive letter or either slash would reach outside the folder.
bool plainName(const std::string& name) {
    return !name.empty() && name.find_first_of("/\\:") == std::string::npos && name != "." && name != "..";
}

std::optional<std::string> findIn(const std::string& dir, const std::string& name, bool anyKind) {
    if (dir.empty() || !plainName(name)) return std::nullopt;
    std::error_code ec;
    const fs::path exact = hostPath(dir) / hostPath(name);
    if (anyKind ? fs::exists(exact, ec) : fs::is_regular_file(exact, ec)) return hostName(exact);
    for (fs::directory_iterator it(hostPath(dir), ec), end; !ec && it != end; it.increment(ec)) {
        if (sameName(hostName(it->path().filename()), name) && (anyKind || it->is_regular_file(ec)))
            return hostName(it->path());
    }
    return std::nullopt;
}

std::string systemWords(int error) {
    return std::generic_category().message(error);
}

std::string windowsWords(DWORD error) {
    return std::system_category().message(static_cast<int>(error));
}

bool fail(FileStatus& status, FileFault fault, const std::string& reason) {
    status.fault = fault;
    status.reason = reason;
    return false;
}

// Asked before opening, as on POSIX: a folder is refused by name, a device
// (CON, NUL, a pipe) once its handle shows what it is.
bool usableFile(const std::string& path, FileStatus& status) {
    const DWORD attributes = GetFileAttributesW(widePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return fail(status, missing ? FileFault::missing : FileFault::readError, windowsWords(error));
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return fail(status, FileFault::oddFile, "is a folder");
    return true;
}

struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    Handle() = default;
    explicit Handle(HANDLE handle) : h(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { close(); }
    bool open() const { return h != INVALID_HANDLE_VALUE; }
    bool close() {
        const bool ok = !open() || CloseHandle(h) != 0;
        h = INVALID_HANDLE_VALUE;
        return ok;
    }
};

// Others may read it, write it and move a new file over it meanwhile: the
// lock, not the sharing mode, is what keeps two games apart.
bool openForReading(const std::string& path, Handle& file, FileStatus& status) {
    if (!usableFile(path, status)) return false;
    file.h = CreateFileW(widePath(path).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (!file.open()) return fail(status, FileFault::readError, windowsWords(GetLastError()));
    if (GetFileType(file.h) != FILE_TYPE_DISK) {
        file.close();
        return fail(status, FileFault::oddFile, "is a device");
    }
    return true;
}

bool readUpTo(HANDLE file, size_t limit, std::vector<uint8_t>& bytes, bool counted, FileStatus& status) {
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
        DWORD got = 0;
        if (!ReadFile(file, bytes.data() + have, static_cast<DWORD>(chunk), &got, nullptr)) {
            const DWORD error = GetLastError();
            bytes.clear();
            return fail(status, FileFault::readError, windowsWords(error));
        }
        bytes.resize(have + got);
        if (counted) bytesReadFromSaves += got;
        if (got == 0) break;
    }
    return true;
}

bool sameFile(HANDLE file, const std::string& path) {
    Handle standing(CreateFileW(widePath(path).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    BY_HANDLE_FILE_INFORMATION mine{};
    BY_HANDLE_FILE_INFORMATION there{};
    return standing.open() && GetFileInformationByHandle(file, &mine) &&
           GetFileInformationByHandle(standing.h, &there) &&
           mine.dwVolumeSerialNumber == there.dwVolumeSerialNumber &&
           mine.nFileIndexHigh == there.nFileIndexHigh && mine.nFileIndexLow == there.nFileIndexLow;
}

// Locks the file that the path names now, as on POSIX: a file moved over it
// while this game waited is locked again.
bool openLocked(const std::string& path, bool exclusive, Handle& file, FileStatus& status) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lockWaitMs);
    for (;;) {
        if (!openForReading(path, file, status)) return false;
        bool held = false;
        DWORD error = 0;
        for (;;) {
            OVERLAPPED whole{};
            const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
            if (LockFileEx(file.h, flags, 0, MAXDWORD, MAXDWORD, &whole)) {
                held = true;
                break;
            }
            error = GetLastError();
            if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) break;
            if (std::chrono::steady_clock::now() >= deadline) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (!held) {
            file.close();
            if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
                return fail(status, FileFault::locked,
                            "another game held it for " + std::to_string(lockWaitMs) + " ms");
            return fail(status, FileFault::readError, windowsWords(error));
        }
        if (sameFile(file.h, path)) return true;
        file.close();
        if (std::chrono::steady_clock::now() >= deadline)
            return fail(status, FileFault::locked, "another game kept replacing it");
    }
}

bool writeAll(HANDLE file, const uint8_t* data, size_t length, FileStatus& status) {
    if (injectedWriteError != 0) {
        const int error = injectedWriteError;
        injectedWriteError = 0;
        return fail(status, FileFault::writeError, systemWords(error));
    }
    const std::optional<size_t> stop = injectedWriteStop;
    injectedWriteStop.reset();
    size_t left = stop ? std::min(length, *stop) : length;
    while (left > 0) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(left, 1u << 20));
        if (!WriteFile(file, data, chunk, &written, nullptr))
            return fail(status, FileFault::writeError, windowsWords(GetLastError()));
        if (written == 0) return fail(status, FileFault::writeError, systemWords(ENOSPC));
        data += written;
        left -= written;
    }
    if (stop && *stop < length) return fail(status, FileFault::writeError, systemWords(ENOSPC));
    return true;
}

// As on POSIX: a headless run is a test or a replay, and needs no flush.
bool durable() {
    return folders().durable;
}

// The bytes are on the disk before the name points at them.
bool writeTemporary(const std::string& target, const std::vector<uint8_t>& bytes, std::wstring& temp,
                    FileStatus& status) {
    Handle file;
    for (int attempt = 0; attempt < 100 && !file.open(); ++attempt) {
        temp = widePath(target + ".new." + std::to_string(GetCurrentProcessId()) + "." +
                        std::to_string(++tempCounter));
        file.h =
            CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (!file.open() && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (!file.open()) return fail(status, FileFault::writeError, windowsWords(GetLastError()));
    bool ok = writeAll(file.h, bytes.data(), bytes.size(), status);
    if (ok && durable() && !FlushFileBuffers(file.h))
        ok = fail(status, FileFault::writeError, windowsWords(GetLastError()));
    if (!file.close() && ok) ok = fail(status, FileFault::writeError, windowsWords(GetLastError()));
    if (!ok) DeleteFileW(temp.c_str());
    return ok;
}

// `replace` false puts the file in place only where nothing of that name is:
// MoveFileExW without MOVEFILE_REPLACE_EXISTING refuses an existing name in
// the one step. A file that another game (or a virus scanner) has open
// cannot be replaced everywhere (Wine refuses whatever the sharing mode), so
// the move is tried again for as long as a lock is waited for.
bool moveIntoPlace(const std::wstring& temp, const std::string& target, bool replace, FileStatus& status) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lockWaitMs);
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    for (;;) {
        if (MoveFileExW(temp.c_str(), widePath(target).c_str(), flags)) return true;
        const DWORD error = GetLastError();
        const bool busy = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
        if (!replace || !busy || std::chrono::steady_clock::now() >= deadline) {
            DeleteFileW(temp.c_str());
            return fail(status, FileFault::writeError, windowsWords(error));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool putInPlace(const std::string& target, const std::vector<uint8_t>& bytes, bool replace,
                FileStatus& status) {
    std::wstring temp;
    return writeTemporary(target, bytes, temp, status) && moveIntoPlace(temp, target, replace, status);
}

// Where a write lands: the file of that name, never a folder or a device.
bool writable(const std::string& path, FileStatus& status) {
    const DWORD attributes = GetFileAttributesW(widePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return fail(status, FileFault::oddFile, "is a folder");
    return true;
}

bool prepareSaveFolder(const std::string& name, FileStatus& status) {
    status = FileStatus{};
    if (saveDirectory().empty() || !plainName(name))
        return fail(status, FileFault::writeError, "no save folder");
    std::error_code ec;
    fs::create_directories(hostPath(saveDirectory()), ec);
    // Keep the player's existing spelling of the name.
    status.path =
        findIn(saveDirectory(), name, true).value_or(hostName(hostPath(saveDirectory()) / hostPath(name)));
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
    Handle file;
    if (!openForReading(*path, file, status)) return std::nullopt;
    std::vector<uint8_t> bytes;
    if (!readUpTo(file.h, SIZE_MAX, bytes, false, status)) return std::nullopt;
    return bytes;
}

std::string saveDirectory() {
    return folders().save;
}

std::optional<std::string> findSaveFile(const std::string& name) {
    return findIn(saveDirectory(), name, false);
}

std::optional<std::vector<uint8_t>> readSaveFile(const std::string& name, size_t limit, FileStatus& status) {
    status = FileStatus{};
    const std::optional<std::string> path = findIn(saveDirectory(), name, true);
    status.path = path.value_or(hostName(hostPath(saveDirectory()) / hostPath(name)));
    if (!path) {
        fail(status, FileFault::missing, systemWords(ENOENT));
        return std::nullopt;
    }
    Handle file;
    if (!openLocked(*path, false, file, status)) return std::nullopt;
    std::vector<uint8_t> bytes;
    if (!readUpTo(file.h, limit, bytes, true, status)) return std::nullopt;
    return bytes;
}

std::optional<std::vector<uint8_t>> readSaveFile(const std::string& name) {
    FileStatus status;
    return readSaveFile(name, size_t{1} << 20, status);
}

bool writeSaveFile(const std::string& name, const std::vector<uint8_t>& bytes, FileStatus& status) {
    if (!prepareSaveFolder(name, status)) return false;
    return writable(status.path, status) && putInPlace(status.path, bytes, true, status);
}

bool writeSaveFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    FileStatus status;
    return writeSaveFile(name, bytes, status);
}

bool createSaveFile(const std::string& name, const std::vector<uint8_t>& bytes, FileStatus& status) {
    if (!prepareSaveFolder(name, status)) return false;
    if (findIn(saveDirectory(), name, true)) return true;
    if (putInPlace(status.path, bytes, false, status)) return true;
    // Another game made it first: its copy stands.
    if (findIn(saveDirectory(), name, true)) {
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
        const std::optional<std::string> entry = findIn(saveDirectory(), name, true);
        std::vector<uint8_t> bytes;
        if (!entry) {
            if (!initial) return fail(status, FileFault::missing, systemWords(ENOENT));
            if (initial->size() < size)
                return fail(status, FileFault::tooShort, "the installed file is too short");
            bytes.assign(initial->begin(), initial->begin() + static_cast<std::ptrdiff_t>(size));
            std::copy(patch.begin(), patch.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
            if (putInPlace(status.path, bytes, false, status)) return true;
            if (!findIn(saveDirectory(), name, true)) return false;
            continue;  // another game made the file meanwhile: change that one
        }
        Handle file;
        if (!openLocked(*entry, true, file, status)) return false;
        bool ok = readUpTo(file.h, size, bytes, true, status);
        if (ok && bytes.size() < size)
            ok = fail(status, FileFault::tooShort,
                      std::to_string(bytes.size()) + " bytes where " + std::to_string(size) + " are needed");
        if (!ok) return false;
        std::copy(patch.begin(), patch.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
        // The new file is complete before the lock goes, for the move needs
        // the old one closed. A game that locks the old file in the moment
        // between starts from it and its save then replaces this one whole:
        // a file is never torn, only that save is the later one.
        std::wstring temp;
        if (!writeTemporary(*entry, bytes, temp, status)) return false;
        file.close();
        return moveIntoPlace(temp, *entry, true, status);
    }
    return fail(status, FileFault::writeError, "the file kept changing");
}

std::optional<std::vector<uint8_t>> readPlainFile(const std::string& path, size_t limit, FileStatus& status) {
    status = FileStatus{FileFault::none, path, {}};
    Handle file;
    if (!openForReading(path, file, status)) return std::nullopt;
    std::vector<uint8_t> bytes;
    if (!readUpTo(file.h, limit + 1, bytes, false, status)) return std::nullopt;
    if (bytes.size() > limit) {
        fail(status, FileFault::readError, "is longer than " + std::to_string(limit) + " bytes");
        return std::nullopt;
    }
    return bytes;
}

bool writePlainFile(const std::string& path, const std::vector<uint8_t>& bytes, FileStatus& status) {
    status = FileStatus{FileFault::none, path, {}};
    std::error_code ec;
    fs::create_directories(hostPath(path).parent_path(), ec);
    return writable(path, status) && putInPlace(path, bytes, true, status);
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

// Windows has no unnamed files: every new file is named.
void useUnnamedTemporaries(bool /*on*/) {}

uint64_t saveBytesRead() {
    return bytesReadFromSaves;
}
