// SPDX-License-Identifier: GPL-3.0-or-later
// Windows: the wide API for every name, the application-data folder for the
// player's files, and a program of the GUI subsystem that borrows the console
// it was started from, so that a double click opens no console window.
#include <windows.h>
// After windows.h, which these need.
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdlib>
#include <filesystem>

#include "host/host.h"

namespace fs = std::filesystem;

namespace {

// The folder SDL_GetPrefPath(nullptr, "sirvetu") names, so that both builds
// keep the player's files in one place.
std::string appDataDir() {
    PWSTR folder = nullptr;
    std::string dir;
    if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &folder) == S_OK)
        dir = utf8Path(folder);
    CoTaskMemFree(folder);
    if (dir.empty()) {
        if (const wchar_t* env = _wgetenv(L"APPDATA"); env && *env) dir = utf8Path(env);
    }
    return dir.empty() ? std::string() : hostName(hostPath(dir) / L"sirvetu");
}

bool handleUsable(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

}  // namespace

std::wstring widePath(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

std::string utf8Path(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::string executableDir() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD got = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (got == 0) return ".";
        if (got < name.size()) {
            name.resize(got);
            break;
        }
        name.resize(name.size() * 2);
    }
    return hostName(fs::path(name).parent_path());
}

std::string defaultSaveDir() {
    const std::string dir = appDataDir();
    return dir.empty() ? "." : dir;
}

std::string defaultSettingsPath() {
    const std::string dir = appDataDir();
    return dir.empty() ? std::string() : hostName(hostPath(dir) / L"sirvetu.conf");
}

// The zip keeps everything beside the program.
std::string installedDataDir() {
    return executableDir();
}

// The C library hands main its arguments in the ANSI code page, which loses
// every letter outside it; the wide command line has them all.
std::vector<std::string> hostArguments(const std::vector<std::string>& given) {
    if (given.size() != static_cast<size_t>(__argc)) return given;
    for (size_t i = 0; i < given.size(); ++i) {
        if (given[i] != __argv[i]) return given;
    }
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return given;
    std::vector<std::string> args;
    args.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) args.push_back(utf8Path(wide[i]));
    LocalFree(static_cast<HLOCAL>(wide));
    return args.size() == given.size() ? args : given;
}

// Output that was redirected already goes where it was sent; only a program
// with nowhere to write takes the parent's console.
void useParentConsole() {
    const bool out = handleUsable(STD_OUTPUT_HANDLE);
    const bool err = handleUsable(STD_ERROR_HANDLE);
    if ((out && err) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!out) (void)std::freopen("CONOUT$", "w", stdout);
    if (!err) (void)std::freopen("CONOUT$", "w", stderr);
}

std::string environmentValue(const char* name) {
    const wchar_t* value = _wgetenv(widePath(name).c_str());
    return value ? utf8Path(value) : "";
}

bool localTime(std::time_t when, std::tm& local) {
    return localtime_s(&local, &when) == 0;
}

std::FILE* openHostFile(const std::string& path, const char* mode) {
    return _wfopen(widePath(path).c_str(), widePath(mode).c_str());
}

fs::path hostPath(const std::string& utf8) {
    return fs::path(widePath(utf8));
}

std::string hostName(const fs::path& path) {
    return utf8Path(path.wstring());
}
