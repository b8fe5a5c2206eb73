/*
 * Finds, reads and replaces files in the data and save folders that platformOptions names. Both
 * kinds of look-up go through findIn, and reads hand its result to readWhole, so a missing file
 * comes out as an empty optional. A save is written to a temporary file, synced, and renamed over
 * the old one, which stays whole until that rename.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

std::optional<size_t> injectedWriteFailure;

bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Only ASCII letters are folded; other bytes must match exactly.
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::optional<std::string> findIn(const std::string& dir, const std::string& name) {
    // A name with a slash is refused, so the search stays in this one folder.
    if (dir.empty() || name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    std::error_code ec;
    fs::path exact = fs::path(dir) / name;
    // The exact spelling wins. Among names differing only in case, the first that the directory
    // listing yields is taken.
    if (fs::is_regular_file(exact, ec)) return exact.string();
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (sameName(it->path().filename().string(), name) && it->is_regular_file(ec))
            return it->path().string();
    }
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> readWhole(const std::optional<std::string>& path) {
    if (!path) return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// The new file's bytes must be on the disk before its name replaces the old
// file's; otherwise a power cut just after the rename can leave an empty file.
bool writeDurably(const fs::path& path, const uint8_t* data, size_t length) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            ok = false;
            break;
        }
        // write may take fewer bytes than asked, so the loop goes on from where it stopped.
        data += written;
        length -= static_cast<size_t>(written);
    }
    // `ok` stands last so that fsync and close run even after a failed write.
    ok = ::fsync(fd) == 0 && ok;
    return ::close(fd) == 0 && ok;
}

void syncDirectory(const fs::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::optional<std::string> findDataFile(const std::string& name) {
    return findIn(platformOptions().dataDir, name);
}

std::optional<std::vector<uint8_t>> readDataFile(const std::string& name) {
    return readWhole(findDataFile(name));
}

std::string saveDirectory() {
    return platformOptions().saveDir;
}

std::optional<std::string> findSaveFile(const std::string& name) {
    return findIn(saveDirectory(), name);
}

std::optional<std::vector<uint8_t>> readSaveFile(const std::string& name) {
    return readWhole(findSaveFile(name));
}

bool writeSaveFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    if (saveDirectory().empty() || name.find('/') != std::string::npos) return false;
    std::error_code ec;
    fs::create_directories(saveDirectory(), ec);
    // Keep the player's existing spelling of the name.
    fs::path target = findSaveFile(name).value_or((fs::path(saveDirectory()) / name).string());
    // The temporary file lies beside the target, since a rename cannot cross file systems.
    fs::path temp = target;
    temp += ".new";
    const std::optional<size_t> failAfter = injectedWriteFailure;
    // Cleared before the write, so just this one save fails.
    injectedWriteFailure.reset();
    const size_t length = std::min(bytes.size(), failAfter.value_or(bytes.size()));
    // An injected failure counts even when its limit exceeds the size and all bytes were written.
    if (!writeDurably(temp, bytes.data(), length) || failAfter) {
        fs::remove(temp, ec);
        return false;
    }
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    // Syncing the folder puts the rename itself on the disk; its failure is not reported.
    syncDirectory(target.parent_path());
    return true;
}

void failNextSaveWriteAfter(size_t bytes) {
    injectedWriteFailure = bytes;
}
