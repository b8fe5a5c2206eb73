// SPDX-License-Identifier: GPL-3.0-or-later
// Data files and the player's saved games. Names are matched without regard
// to letter case, as on the DOS file system the game was made for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Full path of a file in the data directory, or nothing.
[[nodiscard]] std::optional<std::string> findDataFile(const std::string& name);
// Whole contents of a data file, or nothing when it is missing or unreadable.
// Its callers say only that the file cannot be read, so no reason comes back.
[[nodiscard]] std::optional<std::vector<uint8_t>> readDataFile(const std::string& name);

// Why a file in the save folder could not be used.
enum class FileFault : uint8_t {
    none,
    missing,     // nothing of that name
    oddFile,     // a folder, a FIFO, a device: never opened for reading
    readError,   // it could not be opened or read
    locked,      // another game held it for the whole wait
    tooShort,    // fewer bytes than the caller needs
    writeError,  // the new file could not be written or put in place
    taken,       // something stands under a name that only a new file may take
};

// The error out-parameter of the save-file calls, which answer false or
// nothing as every call that can fail does. It carries more than the reason
// because the save and load windows need more: the fault chooses which of
// the game's messages the status line shows, and the path is named on the
// error stream.
struct FileStatus {
    FileFault fault = FileFault::none;
    std::string path;    // the file as found, or where it would be made
    std::string reason;  // for the error stream: "is a folder", the system's words
};

// A file the game writes under a name it chose itself may be a link: the
// player keeps the file elsewhere. The write goes through the link only when
// what it leads to is a file of this kind; a link to anything else (a text,
// /etc/shadow, nothing) was not made for the game. The write then puts a
// file of the game's own in place of the link, or is refused.
struct FileKind {
    const char* name;  // "saved-game file": the refusal says the link leads to no such file
    // Whether the first `limit` bytes of the link's target are such a file;
    // null: no link is ever written through.
    bool (*holds)(const std::vector<uint8_t>& start);
    size_t limit;
    bool replacesLink;  // else the write is refused
};
// A file of the game's own: a link under its name is replaced, never followed.
constexpr FileKind ownFile{"file of the game's", nullptr, 0, true};

// The save directory holds the player's own copy of the saved-game file.
std::string saveDirectory();
// A regular file (or a link to one) of that name in the save folder.
[[nodiscard]] std::optional<std::string> findSaveFile(const std::string& name);
// At most `limit` bytes from the start of a save file, read while no other
// game may write it. A link to anything but a file of `kind` is refused
// unread, where the kind can tell.
[[nodiscard]] std::optional<std::vector<uint8_t>> readSaveFile(const std::string& name, size_t limit,
                                                               FileStatus& status,
                                                               const FileKind& kind = ownFile);
// The same for a small file: up to 1 MiB.
[[nodiscard]] std::optional<std::vector<uint8_t>> readSaveFile(const std::string& name);

// Writes a complete new file under a name of its own and renames it over the
// old one, so that a failure or a crash leaves the old file whole. A link to
// a file of `kind` is written through to its target and stays a link. False
// on failure.
[[nodiscard]] bool writeSaveFile(const std::string& name, const std::vector<uint8_t>& bytes,
                                 FileStatus& status, const FileKind& kind = ownFile);
[[nodiscard]] bool writeSaveFile(const std::string& name, const std::vector<uint8_t>& bytes);
// The same for a file rewritten at every month's end (the autosave): the
// bytes go over the spare "NAME.old" beside it, in place, and the two swap
// names at once, so that no file is made or freed each time and the spare
// keeps the file as it was. A spare that is a link, another user's, has a
// second name or is being rewritten by another game is left alone, as it is
// on a host that cannot swap names: the file is then put in place as
// writeSaveFile does.
[[nodiscard]] bool rewriteSaveFile(const std::string& name, const std::vector<uint8_t>& bytes,
                                   FileStatus& status, const FileKind& kind = ownFile);
// Puts `bytes` in place only where the folder has no entry of that name yet;
// a file made meanwhile by another game is kept.
[[nodiscard]] bool createSaveFile(const std::string& name, const std::vector<uint8_t>& bytes,
                                  FileStatus& status);
// One read-modify-write that no other game can come between: under an
// exclusive lock, the first `size` bytes of the file (or of `initial`, when
// the folder has no such file) get `patch` at `offset` and are written as
// writeSaveFile does.
[[nodiscard]] bool patchSaveFile(const std::string& name, size_t size, size_t offset,
                                 const std::vector<uint8_t>& patch, const std::vector<uint8_t>* initial,
                                 FileStatus& status, const FileKind& kind = ownFile);

// Files of the player's outside the save folder (the settings). A folder,
// FIFO or device is never opened, and a file longer than `limit` bytes is
// refused as a read error.
[[nodiscard]] std::optional<std::vector<uint8_t>> readPlainFile(const std::string& path, size_t limit,
                                                                FileStatus& status);
// Replaces or makes the file at `path` as writeSaveFile does, making its
// folder first.
[[nodiscard]] bool writePlainFile(const std::string& path, const std::vector<uint8_t>& bytes,
                                  FileStatus& status, const FileKind& kind = ownFile);
// A picture or a dump the game names in a folder it was given: put in place
// as writeSaveFile does, a link under the name replaced. A folder, FIFO or
// device there is refused.
[[nodiscard]] bool writeOwnFile(const std::string& path, const std::vector<uint8_t>& bytes,
                                FileStatus& status);
// The same where nothing stands under the name yet; anything that does,
// even a link to nothing, is `taken` and left alone.
[[nodiscard]] bool createNewFile(const std::string& path, const std::vector<uint8_t>& bytes,
                                 FileStatus& status);

// A game killed between naming its new file and moving it into place leaves
// "FILE.new.PID.N" beside the file for good. Those of the files at `paths`
// (beside a link's target, for a link) are removed: only names of that
// pattern, regular files, of a process that no longer runs, and left for a
// while, so that a game of another host on the same folder, whose numbers
// are not this host's, is never robbed of its save.
void removeStaleTemporaries(const std::vector<std::string>& paths);
