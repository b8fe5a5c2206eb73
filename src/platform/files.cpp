#include "platform/files.h"

#include <algorithm>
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
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::optional<std::string> findIn(const std::string& dir, const std::string& name) {
    if (dir.empty() || name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    std::error_code ec;
    fs::path exact = fs::path(dir) / name;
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
    fs::path temp = target;
    temp += ".new";
    {
        const std::optional<size_t> failAfter = injectedWriteFailure;
        injectedWriteFailure.reset();
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        const size_t length = std::min(bytes.size(), failAfter.value_or(bytes.size()));
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(length));
        out.flush();
        if (!out || failAfter) {
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

void failNextSaveWriteAfter(size_t bytes) {
    injectedWriteFailure = bytes;
}
