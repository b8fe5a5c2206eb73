// SPDX-License-Identifier: GPL-3.0-or-later
// The file layer's operations on Windows, through the wide API. Windows has
// no links a player makes by accident, so a name is the file it names.
#include <windows.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

#include "host/file_system.h"
#include "host/host.h"

namespace {

unsigned temporaryCounter = 0;

// A file that another program has open (a virus scanner, a game reading the
// autosave) cannot be replaced everywhere: Wine refuses whatever the sharing
// mode. The move is tried again for this long.
constexpr auto busyMoveWait = std::chrono::milliseconds(3000);

HANDLE handleOf(const HostFile& file) {
    return reinterpret_cast<HANDLE>(file.handle());
}

bool failed(std::string& why) {
    why = lastSystemError();
    return false;
}

}  // namespace

bool HostFile::close() {
    if (handle_ == none) return true;
    const HANDLE handle = reinterpret_cast<HANDLE>(handle_);
    handle_ = none;
    return CloseHandle(handle) != 0;
}

std::string lastSystemError() {
    return std::system_category().message(static_cast<int>(GetLastError()));
}

// A device (CON, NUL, a pipe) shows what it is only once it is open.
EntryKind entryKind(const std::string& path, std::string& why) {
    const DWORD attributes = GetFileAttributesW(widePath(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::folder : EntryKind::regular;
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return EntryKind::missing;
    why = std::system_category().message(static_cast<int>(error));
    return EntryKind::unknown;
}

bool isLink(const std::string& /*path*/) {
    return false;
}

std::string linkTarget(const std::string& path, std::string& /*why*/) {
    return path;
}

// Others may read it, write it and move a new file over it meanwhile: the
// lock file, not the sharing mode, is what keeps two games apart.
bool openForReading(const std::string& path, HostFile& file, EntryKind& kind, std::string& why) {
    kind = EntryKind::regular;
    const HANDLE handle = CreateFileW(widePath(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return failed(why);
    file.take(reinterpret_cast<intptr_t>(handle));
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        kind = EntryKind::device;
        file.close();
        return false;
    }
    return true;
}

bool openForWriting(const std::string& path, HostFile& file, EntryKind& kind, std::string& why) {
    kind = entryKind(path, why);
    if (kind == EntryKind::unknown) return false;
    if (kind != EntryKind::regular && kind != EntryKind::missing) return false;
    kind = EntryKind::regular;
    const HANDLE handle = CreateFileW(widePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return failed(why);
    file.take(reinterpret_cast<intptr_t>(handle));
    // A device (CON, NUL) or a pipe shows what it is only once it is open.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        kind = EntryKind::device;
        file.close();
        return false;
    }
    if (!SetEndOfFile(handle)) {
        failed(why);
        file.close();
        return false;
    }
    return true;
}

bool readSome(HostFile& file, uint8_t* into, size_t size, size_t& got, std::string& why) {
    DWORD read = 0;
    const auto chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 20));
    if (!ReadFile(handleOf(file), into, chunk, &read, nullptr)) return failed(why);
    got = read;
    return true;
}

// Windows has no unnamed files: every new file is named.
bool createBeside(const std::string& target, bool /*unnamed*/, HostFile& file, std::string& tempPath,
                  std::string& why) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = target + ".new." + std::to_string(GetCurrentProcessId()) + "." +
                   std::to_string(++temporaryCounter);
        const HANDLE handle = CreateFileW(widePath(tempPath).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            file.take(reinterpret_cast<intptr_t>(handle));
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) break;
    }
    tempPath.clear();
    return failed(why);
}

bool writeAll(HostFile& file, const uint8_t* data, size_t size, std::string& why) {
    while (size > 0) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 20));
        if (!WriteFile(handleOf(file), data, chunk, &written, nullptr)) return failed(why);
        if (written == 0) {
            why = systemWords(ENOSPC);
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool flushToDisk(HostFile& file, std::string& why) {
    return FlushFileBuffers(handleOf(file)) != 0 || failed(why);
}

// MoveFileExW without MOVEFILE_REPLACE_EXISTING refuses an existing name in
// the one step.
Placing placeFile(HostFile& file, const std::string& tempPath, const std::string& target, bool replace,
                  bool& taken, std::string& why) {
    taken = false;
    const std::wstring temp = widePath(tempPath);
    if (!file.close()) {
        failed(why);
        DeleteFileW(temp.c_str());
        return Placing::failed;
    }
    const auto deadline = std::chrono::steady_clock::now() + busyMoveWait;
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    for (;;) {
        if (MoveFileExW(temp.c_str(), widePath(target).c_str(), flags)) return Placing::placed;
        const DWORD error = GetLastError();
        const bool busy = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
        if (!replace || !busy || std::chrono::steady_clock::now() >= deadline) {
            taken = !replace && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS);
            why = std::system_category().message(static_cast<int>(error));
            DeleteFileW(temp.c_str());
            return Placing::failed;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void discardFile(HostFile& file, const std::string& tempPath) {
    file.close();
    if (!tempPath.empty()) DeleteFileW(widePath(tempPath).c_str());
}

// MOVEFILE_WRITE_THROUGH has put the name on the disk already.
void syncFolder(const std::string& /*folder*/) {}

bool tryLock(const std::string& path, bool exclusive, bool create, HostFile& lock, bool& busy, bool& missing,
             std::string& why) {
    busy = missing = false;
    const std::wstring name = widePath(path);
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const DWORD disposition = create ? OPEN_ALWAYS : OPEN_EXISTING;
    HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    // A reader may lock a file it may not write.
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED && !exclusive)
        handle = CreateFileW(name.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        why = std::system_category().message(static_cast<int>(error));
        return false;
    }
    lock.take(reinterpret_cast<intptr_t>(handle));
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        lock.close();
        why = "the lock file is not a regular file";
        return false;
    }
    // The first byte, which Wine locks as a POSIX record lock on the same
    // range, where a Linux game's lock meets it.
    OVERLAPPED first{};
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (LockFileEx(handle, flags, 0, 1, 0, &first)) return true;
    const DWORD error = GetLastError();
    busy = error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING;
    why = std::system_category().message(static_cast<int>(error));
    lock.close();
    return false;
}

bool processRunning(uint64_t pid) {
    if (pid == 0 || pid > MAXDWORD) return false;
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

uint64_t currentProcess() {
    return GetCurrentProcessId();
}
