// SPDX-License-Identifier: GPL-3.0-or-later
// sirvetu.com, the console companion of sirvetu.exe. A program of the GUI
// subsystem leaves cmd at once: its output comes after the next prompt and
// %errorlevel% is not its exit code. cmd prefers the .com when `sirvetu` is
// typed; this one starts the game beside it with the same arguments on the same
// console, waits for it and ends with its exit code, as the game does on Linux.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "companion/argument_quoting.h"

namespace {

// What the console is set to while the game writes to it, to be put back.
UINT consoleOutputPage = 0;
DWORD gameProcess = 0;
HANDLE gameHandle = nullptr;

void say(const std::wstring& text) {
    std::fwprintf(stderr, L"sirvetu: %ls\n", text.c_str());
}

std::wstring errorText(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring result = length ? std::wstring(text, length) : L"error " + std::to_wstring(code);
    LocalFree(text);
    while (!result.empty() && (result.back() == L'\n' || result.back() == L'\r' || result.back() == L'.'))
        result.pop_back();
    return result;
}

// sirvetu.exe in this program's own folder, never one found on the path.
std::wstring gamePath() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD got = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (got == 0) return {};
        if (got < name.size()) {
            name.resize(got);
            break;
        }
        name.resize(name.size() * 2);
    }
    const size_t slash = name.find_last_of(L"\\/");
    return (slash == std::wstring::npos ? std::wstring() : name.substr(0, slash + 1)) + L"sirvetu.exe";
}

// The game writes UTF-8; the console shows it as such while the game runs.
void consoleInUtf8() {
    consoleOutputPage = GetConsoleOutputCP();
    if (consoleOutputPage != 0 && consoleOutputPage != CP_UTF8) SetConsoleOutputCP(CP_UTF8);
}

void consoleAsItWas() {
    if (consoleOutputPage != 0 && consoleOutputPage != CP_UTF8) SetConsoleOutputCP(consoleOutputPage);
}

BOOL CALLBACK closeGameWindow(HWND window, LPARAM found) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == gameProcess && IsWindowVisible(window)) {
        PostMessageW(window, WM_CLOSE, 0, 0);
        *reinterpret_cast<bool*>(found) = true;
    }
    return TRUE;
}

// Ctrl+C closes the game's window, as on Linux, where it saves the campaign
// on the way out; a game without a window ends with this program, through
// the job. A console that goes away waits a few seconds for this handler,
// time enough for the game to save as its window closes.
BOOL WINAPI onControl(DWORD event) {
    bool found = false;
    EnumWindows(closeGameWindow, reinterpret_cast<LPARAM>(&found));
    if (found && (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT)) return TRUE;
    if (found) WaitForSingleObject(gameHandle, 4000);
    consoleAsItWas();
    return FALSE;
}

// The same handle, inheritable, for the game to write to.
HANDLE inheritable(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    HANDLE copy = nullptr;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS))
        return handle;
    return copy;
}

// The game dies with this program (closed console, killed from the task
// manager), so that no headless run goes on unseen.
HANDLE jobThatEndsTheGame() {
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!job) return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

}  // namespace

int wmain() {
    int count = 0;
    LPWSTR* given = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!given) {
        say(L"cannot read the command line: " + errorText(GetLastError()));
        return 2;
    }
    const std::wstring game = gamePath();
    // argv[0] is read up to its closing quote, without escapes: a path
    // holds no quote.
    std::wstring line = L"\"" + game + L"\"";
    const std::vector<std::wstring> arguments(given + (count > 0 ? 1 : 0), given + count);
    LocalFree(given);
    if (!arguments.empty()) line += L" " + commandLine(arguments);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inheritable(STD_INPUT_HANDLE);
    startup.hStdOutput = inheritable(STD_OUTPUT_HANDLE);
    startup.hStdError = inheritable(STD_ERROR_HANDLE);
    HANDLE job = jobThatEndsTheGame();
    PROCESS_INFORMATION process{};
    consoleInUtf8();
    if (!CreateProcessW(game.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr,
                        &startup, &process)) {
        const DWORD error = GetLastError();
        consoleAsItWas();
        say(L"cannot start " + game + L": " + errorText(error));
        return 1;
    }
    // Where this program is in a job that takes no other, the game runs
    // without one.
    if (job) AssignProcessToJobObject(job, process.hProcess);
    gameProcess = process.dwProcessId;
    gameHandle = process.hProcess;
    SetConsoleCtrlHandler(onControl, TRUE);
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    consoleAsItWas();
    return static_cast<int>(code);
}
