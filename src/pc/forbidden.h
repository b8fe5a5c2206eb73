// SPDX-License-Identifier: GPL-3.0-or-later
// The calls game code must not make, turned into compile errors.
//
// Game code reaches files, the clock, the random generator, the console and the
// process only through the PC and the host (src/pc, src/host), so that a seed
// and a script replay a game exactly and a hostile saved file meets one
// careful reader. Every game source includes this header after all its other
// includes (tests/check_sources.sh holds it to that): the names below then stop
// compiling with a message that names the way to go instead. Game headers are
// compiled the same way, each after its own includes (tests/CMakeLists.txt).
//
// Names that a member or a variable may share (`catch (const ProgramExit& exit)`,
// `menu.open`) are function-like macros and stop only a call; the others stop
// every use, a pointer to the function too. `copy` is left out: std::copy has it.
#pragma once

// Token lists, not expressions, and the reserved names are the C library's own.
// NOLINTBEGIN(bugprone-macro-parentheses,bugprone-reserved-identifier)
// The messages are stringified tokens, spaced as they are to read.
// clang-format off
#define SIRVETU_FORBIDDEN_STRING(text) #text
#define SIRVETU_FORBIDDEN_PRAGMA(text) SIRVETU_FORBIDDEN_STRING(GCC error #text)
#define SIRVETU_FORBIDDEN(name, instead) \
    _Pragma(SIRVETU_FORBIDDEN_PRAGMA(name is forbidden in game code: instead)) forbidden_in_game_code

#define SIRVETU_FILES files go through host/files.h
#define SIRVETU_CONSOLE the console is host/console.h
#define SIRVETU_CLOCK time is pc/clock.h
#define SIRVETU_RANDOM numbers come from pc/random.h
#define SIRVETU_PROCESS the process and its environment belong to the host and the program
// clang-format on

// C and POSIX files and directories; std::filesystem's calls share these names too.
#define fopen SIRVETU_FORBIDDEN(fopen, SIRVETU_FILES)
#define freopen SIRVETU_FORBIDDEN(freopen, SIRVETU_FILES)
#define fdopen SIRVETU_FORBIDDEN(fdopen, SIRVETU_FILES)
#define tmpfile SIRVETU_FORBIDDEN(tmpfile, SIRVETU_FILES)
#define tmpnam SIRVETU_FORBIDDEN(tmpnam, SIRVETU_FILES)
#define remove(...) SIRVETU_FORBIDDEN(remove, SIRVETU_FILES)
#define rename(...) SIRVETU_FORBIDDEN(rename, SIRVETU_FILES)
#define renameat SIRVETU_FORBIDDEN(renameat, SIRVETU_FILES)
#define open(...) SIRVETU_FORBIDDEN(open, SIRVETU_FILES)
#define openat SIRVETU_FORBIDDEN(openat, SIRVETU_FILES)
#define creat SIRVETU_FORBIDDEN(creat, SIRVETU_FILES)
#define unlink SIRVETU_FORBIDDEN(unlink, SIRVETU_FILES)
#define unlinkat SIRVETU_FORBIDDEN(unlinkat, SIRVETU_FILES)
#define link(...) SIRVETU_FORBIDDEN(link, SIRVETU_FILES)
#define symlink SIRVETU_FORBIDDEN(symlink, SIRVETU_FILES)
#define readlink SIRVETU_FORBIDDEN(readlink, SIRVETU_FILES)
#define truncate(...) SIRVETU_FORBIDDEN(truncate, SIRVETU_FILES)
#define stat(...) SIRVETU_FORBIDDEN(stat, SIRVETU_FILES)
#define access(...) SIRVETU_FORBIDDEN(access, SIRVETU_FILES)
#define mkdir SIRVETU_FORBIDDEN(mkdir, SIRVETU_FILES)
#define rmdir SIRVETU_FORBIDDEN(rmdir, SIRVETU_FILES)
#define opendir SIRVETU_FORBIDDEN(opendir, SIRVETU_FILES)
#define fdopendir SIRVETU_FORBIDDEN(fdopendir, SIRVETU_FILES)
#define readdir SIRVETU_FORBIDDEN(readdir, SIRVETU_FILES)
#define chdir SIRVETU_FORBIDDEN(chdir, SIRVETU_FILES)
#define getcwd SIRVETU_FORBIDDEN(getcwd, SIRVETU_FILES)
#define remove_all SIRVETU_FORBIDDEN(remove_all, SIRVETU_FILES)
#define copy_file SIRVETU_FORBIDDEN(copy_file, SIRVETU_FILES)
#define create_directory SIRVETU_FORBIDDEN(create_directory, SIRVETU_FILES)
#define create_directories SIRVETU_FORBIDDEN(create_directories, SIRVETU_FILES)
#define create_symlink SIRVETU_FORBIDDEN(create_symlink, SIRVETU_FILES)
#define create_hard_link SIRVETU_FORBIDDEN(create_hard_link, SIRVETU_FILES)
#define current_path SIRVETU_FORBIDDEN(current_path, SIRVETU_FILES)
#define temp_directory_path SIRVETU_FORBIDDEN(temp_directory_path, SIRVETU_FILES)
#define exists(...) SIRVETU_FORBIDDEN(exists, SIRVETU_FILES)
#define file_size SIRVETU_FORBIDDEN(file_size, SIRVETU_FILES)
#define is_regular_file SIRVETU_FORBIDDEN(is_regular_file, SIRVETU_FILES)
#define is_directory SIRVETU_FORBIDDEN(is_directory, SIRVETU_FILES)
#define last_write_time SIRVETU_FORBIDDEN(last_write_time, SIRVETU_FILES)
#define permissions(...) SIRVETU_FORBIDDEN(permissions, SIRVETU_FILES)
#define resize_file SIRVETU_FORBIDDEN(resize_file, SIRVETU_FILES)
#define directory_iterator SIRVETU_FORBIDDEN(directory_iterator, SIRVETU_FILES)
#define recursive_directory_iterator SIRVETU_FORBIDDEN(recursive_directory_iterator, SIRVETU_FILES)
#define FILE SIRVETU_FORBIDDEN(FILE, SIRVETU_FILES)
#define ifstream SIRVETU_FORBIDDEN(std::ifstream, SIRVETU_FILES)
#define ofstream SIRVETU_FORBIDDEN(std::ofstream, SIRVETU_FILES)
#define fstream SIRVETU_FORBIDDEN(std::fstream, SIRVETU_FILES)
#define filebuf SIRVETU_FORBIDDEN(std::filebuf, SIRVETU_FILES)

// The console.
#define printf SIRVETU_FORBIDDEN(printf, SIRVETU_CONSOLE)
#define fprintf SIRVETU_FORBIDDEN(fprintf, SIRVETU_CONSOLE)
#define puts SIRVETU_FORBIDDEN(puts, SIRVETU_CONSOLE)
#define fputs SIRVETU_FORBIDDEN(fputs, SIRVETU_CONSOLE)
#define perror SIRVETU_FORBIDDEN(perror, SIRVETU_CONSOLE)
#define cout SIRVETU_FORBIDDEN(std::cout, SIRVETU_CONSOLE)
#define cerr SIRVETU_FORBIDDEN(std::cerr, SIRVETU_CONSOLE)
#define clog SIRVETU_FORBIDDEN(std::clog, SIRVETU_CONSOLE)
#define cin SIRVETU_FORBIDDEN(std::cin, SIRVETU_CONSOLE)

// The clock and the random generator.
#define time(...) SIRVETU_FORBIDDEN(time, SIRVETU_CLOCK)
#define clock(...) SIRVETU_FORBIDDEN(clock, SIRVETU_CLOCK)
#define gettimeofday SIRVETU_FORBIDDEN(gettimeofday, SIRVETU_CLOCK)
#define clock_gettime SIRVETU_FORBIDDEN(clock_gettime, SIRVETU_CLOCK)
#define sleep(...) SIRVETU_FORBIDDEN(sleep, SIRVETU_CLOCK)
#define usleep SIRVETU_FORBIDDEN(usleep, SIRVETU_CLOCK)
#define nanosleep SIRVETU_FORBIDDEN(nanosleep, SIRVETU_CLOCK)
#define chrono SIRVETU_FORBIDDEN(std::chrono, SIRVETU_CLOCK)
#define rand SIRVETU_FORBIDDEN(rand, SIRVETU_RANDOM)
#define srand SIRVETU_FORBIDDEN(srand, SIRVETU_RANDOM)
#define random_device SIRVETU_FORBIDDEN(std::random_device, SIRVETU_RANDOM)
#define mt19937 SIRVETU_FORBIDDEN(std::mt19937, SIRVETU_RANDOM)

// The process and its environment.
#define system(...) SIRVETU_FORBIDDEN(system, SIRVETU_PROCESS)
// MinGW's stdio.h makes popen a name for _popen; both are stopped.
#ifdef popen
#undef popen
#define _popen SIRVETU_FORBIDDEN(_popen, SIRVETU_PROCESS)
#endif
#define popen SIRVETU_FORBIDDEN(popen, SIRVETU_PROCESS)
#define fork SIRVETU_FORBIDDEN(fork, SIRVETU_PROCESS)
#define vfork SIRVETU_FORBIDDEN(vfork, SIRVETU_PROCESS)
#define execl SIRVETU_FORBIDDEN(execl, SIRVETU_PROCESS)
#define execle SIRVETU_FORBIDDEN(execle, SIRVETU_PROCESS)
#define execlp SIRVETU_FORBIDDEN(execlp, SIRVETU_PROCESS)
#define execv SIRVETU_FORBIDDEN(execv, SIRVETU_PROCESS)
#define execve SIRVETU_FORBIDDEN(execve, SIRVETU_PROCESS)
#define execvp SIRVETU_FORBIDDEN(execvp, SIRVETU_PROCESS)
#define execvpe SIRVETU_FORBIDDEN(execvpe, SIRVETU_PROCESS)
#define fexecve SIRVETU_FORBIDDEN(fexecve, SIRVETU_PROCESS)
#define posix_spawn SIRVETU_FORBIDDEN(posix_spawn, SIRVETU_PROCESS)
#define posix_spawnp SIRVETU_FORBIDDEN(posix_spawnp, SIRVETU_PROCESS)
#define kill(...) SIRVETU_FORBIDDEN(kill, SIRVETU_PROCESS)
#define raise(...) SIRVETU_FORBIDDEN(raise, SIRVETU_PROCESS)
#define signal(...) SIRVETU_FORBIDDEN(signal, SIRVETU_PROCESS)
#define exit(...) SIRVETU_FORBIDDEN(exit, SIRVETU_PROCESS)
#define _exit SIRVETU_FORBIDDEN(_exit, SIRVETU_PROCESS)
#define _Exit SIRVETU_FORBIDDEN(_Exit, SIRVETU_PROCESS)
#define quick_exit SIRVETU_FORBIDDEN(quick_exit, SIRVETU_PROCESS)
#define abort(...) SIRVETU_FORBIDDEN(abort, SIRVETU_PROCESS)
#define atexit SIRVETU_FORBIDDEN(atexit, SIRVETU_PROCESS)
#define getenv SIRVETU_FORBIDDEN(getenv, SIRVETU_PROCESS)
#define secure_getenv SIRVETU_FORBIDDEN(secure_getenv, SIRVETU_PROCESS)
#define setenv SIRVETU_FORBIDDEN(setenv, SIRVETU_PROCESS)
#define unsetenv SIRVETU_FORBIDDEN(unsetenv, SIRVETU_PROCESS)
#define putenv SIRVETU_FORBIDDEN(putenv, SIRVETU_PROCESS)
#define dlopen SIRVETU_FORBIDDEN(dlopen, SIRVETU_PROCESS)
// NOLINTEND(bugprone-macro-parentheses,bugprone-reserved-identifier)
