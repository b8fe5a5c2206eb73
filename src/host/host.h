// SPDX-License-Identifier: GPL-3.0-or-later
// What differs between the machines the game runs on: where the program and
// the player's folders are, the console, the local time and how a file name
// reaches the system. host_posix.cpp and host_windows.cpp each give all of it;
// the build takes the one for its target.
#pragma once

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

// The folder the running program was started from, or "." when unknown.
std::string executableDir();
// Where the player's saves go when --save-dir is not given.
std::string defaultSaveDir();
// The settings file, or empty when no folder for it is known.
std::string defaultSettingsPath();
// Where the data files are when neither --data nor $SIRVETU_DATA says and the
// program's folder has no data folder.
std::string installedDataDir();
// The process's own arguments in UTF-8 where the host hands them over in
// another code page; any other list comes back as it is.
std::vector<std::string> hostArguments(const std::vector<std::string>& given);
// A program without a console of its own writes to the one it was started
// from, where there is one.
void useParentConsole();
[[nodiscard]] bool localTime(std::time_t when, std::tm& local);
// An environment variable in UTF-8, empty when it is not set: the C
// library's getenv gives Windows' ANSI code page, which loses letters.
std::string environmentValue(const char* name);
// A UTF-8 name as a path of the host's own, and back: std::filesystem takes
// a narrow name on Windows in the ANSI code page.
std::filesystem::path hostPath(const std::string& utf8);
std::string hostName(const std::filesystem::path& path);
// std::fopen for a UTF-8 path.
std::FILE* openHostFile(const std::string& path, const char* mode);

#ifdef _WIN32
// UTF-8 and the UTF-16 of the wide API, both ways; bytes that are not UTF-8
// become U+FFFD.
std::wstring widePath(const std::string& utf8);
std::string utf8Path(const std::wstring& wide);
#endif
