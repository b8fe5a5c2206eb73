// SPDX-License-Identifier: GPL-3.0-or-later
// What each host gives the file layer (host/files.cpp): a few small
// operations on names, open files and locks, each answering as the host's own
// calls do. Every rule about which file is read, written, locked or refused
// is the layer's; file_system_posix.cpp (Linux), file_system_windows.cpp and
// file_system_web.cpp (the browser's tabs) give the same operations over
// their own calls; file_system_unswapped.cpp says for the last two that
// they cannot swap two names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

// What stands under a name. A link is followed; `brokenLink` is a link to
// nothing.
enum class EntryKind : uint8_t { missing, regular, folder, fifo, device, socket, brokenLink, other, unknown };

// An open file or lock: a descriptor or a handle. Closed when it goes.
class HostFile {
public:
    HostFile() = default;
    HostFile(const HostFile&) = delete;
    HostFile& operator=(const HostFile&) = delete;
    HostFile(HostFile&& other) noexcept : handle_(other.handle_) { other.handle_ = none; }
    HostFile& operator=(HostFile&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = other.handle_;
            other.handle_ = none;
        }
        return *this;
    }
    ~HostFile() { close(); }

    bool open() const { return handle_ != none; }
    // False when the host reports a failure (the last buffered bytes not
    // written, say).
    bool close();
    intptr_t handle() const { return handle_; }
    void take(intptr_t handle) {
        close();
        handle_ = handle;
    }

    static constexpr intptr_t none = -1;

private:
    intptr_t handle_ = none;
};

// The host's words for its last error (errno, GetLastError).
std::string lastSystemError();
// The words for an errno value of the layer's own.
inline std::string systemWords(int error) {
    return std::generic_category().message(error);
}

// What is at `path`, a link followed; `why` says it in words when the
// answer is unknown.
EntryKind entryKind(const std::string& path, std::string& why);
// True when `path` itself is a symbolic link.
bool isLink(const std::string& path);
// The file a link leads to, every link on the way followed; empty with
// `why` when it leads nowhere.
std::string linkTarget(const std::string& path, std::string& why);

// Opens an existing regular file for reading without blocking on what it
// is; `kind` is what was found when it is not a regular file after all.
bool openForReading(const std::string& path, HostFile& file, EntryKind& kind, std::string& why);
// Opens a regular file for writing from its start, made where it is missing
// (mode 0644 less the umask) and cut to nothing where it is not. Nothing else
// is opened, and the call never waits for what it finds: `kind` is what stood
// there instead.
bool openForWriting(const std::string& path, HostFile& file, EntryKind& kind, std::string& why);
// Why a file of that kind is refused: "is a folder", "is a FIFO".
const char* kindWords(EntryKind kind);
// Up to `size` bytes into `into`; `got` 0 at the end.
bool readSome(HostFile& file, uint8_t* into, size_t size, size_t& got, std::string& why);

// A new, empty file beside `target` for the layer to fill: under a name of
// its own (`tempPath`), or with no name at all where the host can (unnamed
// true asks for that, and tempPath is then empty). It gets `target`'s
// permissions where the target exists.
bool createBeside(const std::string& target, bool unnamed, HostFile& file, std::string& tempPath,
                  std::string& why);
bool writeAll(HostFile& file, const uint8_t* data, size_t size, std::string& why);
// The bytes are on the disk.
bool flushToDisk(HostFile& file, std::string& why);
// Gives the complete new file the name `target`: in place of what is there
// (`replace`), or only where nothing is (`taken` when something stood there).
// The file is closed by then, and a name of its own is gone. `unsupported`:
// an unnamed file that this file system cannot give a name; the layer writes
// the file again under a name of its own.
enum class Placing : uint8_t { placed, failed, unsupported };
Placing placeFile(HostFile& file, const std::string& tempPath, const std::string& target, bool replace,
                  bool& taken, std::string& why);
// A file that will not be placed: closed, and its name of its own removed.
void discardFile(HostFile& file, const std::string& tempPath);
// The folder's entry of a new name is on the disk.
void syncFolder(const std::string& folder);

// The spare beside a file that is rewritten often, opened at its start to be
// written over in place, and made (with `modeOf`'s permissions) where it is
// missing. Only a regular file of this user's that has no other name and is
// no link is opened, and only while no other game has it open for the same:
// false otherwise, and on a host that cannot swap two names.
bool openSpare(const std::string& path, const std::string& modeOf, HostFile& spare);
// Nothing stays after the first `size` bytes.
bool cutTo(HostFile& file, size_t size, std::string& why);
// The spare and `target` swap names at once, and the spare is closed.
bool swapWithSpare(HostFile& spare, const std::string& sparePath, const std::string& target,
                   std::string& why);

// An advisory lock on the whole of a small file of its own, which nothing
// ever replaces, so that a lock held across the move of the file it guards
// stays the one lock. The same kind of lock everywhere, so that games of two
// hosts on one folder see each other's: a POSIX record lock, which Wine
// makes of LockFileEx too. Tried once, without waiting: false with `busy`
// when another game holds it. `create` makes the file where it is missing;
// otherwise a missing one is `missing`.
bool tryLock(const std::string& path, bool exclusive, bool create, HostFile& lock, bool& busy, bool& missing,
             std::string& why);

// Whether a process of that number runs on this host now.
bool processRunning(uint64_t pid);
// This process's number, as a temporary's name carries it.
uint64_t currentProcess();
