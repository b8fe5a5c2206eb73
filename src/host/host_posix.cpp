// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdlib>
#include <filesystem>

#include "host/host.h"

namespace fs = std::filesystem;

// Takes the folder part of the link's target, so /opt/game/bin/sirvetu gives /opt/game/bin. The
// error code keeps an unreadable /proc from throwing.
std::string executableDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

std::string defaultSaveDir() {
    // A relative or empty XDG_DATA_HOME is passed over and HOME is tried next, so a path built
    // from the first never depends on the working folder.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return std::string(xdg) + "/sirvetu";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/sirvetu";
    return ".";
}

std::string defaultSettingsPath() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        return std::string(xdg) + "/sirvetu/sirvetu.conf";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.config/sirvetu/sirvetu.conf";
    return {};
}

// The prefix the program was installed into, wherever it has been moved since.
std::string installedDataDir() {
    // One level up from the program's folder: a program in /usr/bin gives /usr/share/sirvetu. With
    // the "." fallback the parent is empty and the result is the relative share/sirvetu.
    return (fs::path(executableDir()).parent_path() / "share" / "sirvetu").string();
}

std::vector<std::string> hostArguments(const std::vector<std::string>& given) {
    return given;
}

void useParentConsole() {}

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    // A std::string must not be built from a null pointer, so an unset variable becomes empty.
    return value ? value : "";
}

bool localTime(std::time_t when, std::tm& local) {
    return localtime_r(&when, &local) != nullptr;
}

std::FILE* openHostFile(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

fs::path hostPath(const std::string& utf8) {
    return fs::path(utf8);
}

std::string hostName(const fs::path& path) {
    return path.string();
}
