#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Planted machine calls in game code fail the build, and a planted game file
# that dodges pc/forbidden.h fails tests/check_sources.sh.
# Usage: forbidden_calls_test.sh CXX
set -u
cxx=$1
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# compile INCLUDE BODY: a game source with the header last, checked for syntax.
compile() {
    printf '#include <%s>\n\n// Last.\n#include "pc/forbidden.h"\n\nvoid planted() {\n    %s;\n}\n' "$1" "$2" \
        >"$work/planted.cpp"
    "$cxx" -std=c++20 -fsyntax-only -I "$src/src" "$work/planted.cpp" >"$work/out" 2>&1
}

# The include a planted call needs, the call, and the name the message gives.
planted=(
    "filesystem|std::filesystem::remove(\"SEISUD.VRK\")|remove"
    "filesystem|std::filesystem::remove_all(\"x\")|remove_all"
    "filesystem|(void)std::filesystem::exists(\"x\")|exists"
    "filesystem|for (auto& e : std::filesystem::directory_iterator(\".\")) (void)e|directory_iterator"
    "unistd.h|::unlink(\"SEISUD.VRK\")|unlink"
    "unistd.h|execvp(\"sh\", nullptr)|execvp"
    "unistd.h|(void)fork()|fork"
    "unistd.h|auto gone = &::unlink; (void)gone|unlink"
    "cstdlib|auto home = std::getenv; (void)home|getenv"
    "cstdio|std::remove(\"x\")|remove"
    "cstdio|std::rename(\"a\", \"b\")|rename"
    "cstdio|(void)fopen(\"x\", \"r\")|fopen"
    "cstdio|(void)popen(\"ls\", \"r\")|popen"
    "cstdlib|(void)std::system(\"ls\")|system"
    "cstdlib|(void)std::getenv(\"HOME\")|getenv"
    "cstdlib|std::exit(1)|exit"
    "fcntl.h|(void)open(\"x\", 0)|open"
    "dirent.h|(void)opendir(\".\")|opendir"
    "fstream|std::ofstream out(\"x\")|std::ofstream"
    "iostream|std::cerr << 1|std::cerr"
    "ctime|(void)std::time(nullptr)|time"
    "chrono|(void)std::chrono::steady_clock::now()|std::chrono"
    "random|std::mt19937 draws(1)|std::mt19937"
)
for row in "${planted[@]}"; do
    IFS='|' read -r include body name <<<"$row"
    if compile "$include" "$body"; then
        fail "compiled: $body"
    elif ! grep -qF "error: $name is forbidden in game code" "$work/out"; then
        fail "no message for $name: $body"
        cat "$work/out"
    fi
done

# What game code does use keeps compiling: std::copy, a variable named exit,
# a path's file name, members named like calls.
if ! compile "filesystem" 'int a[2] = {1, 2}, b[2]; std::copy(a, a + 2, b);
    struct Quit { int code; } exit{0}; (void)exit.code;
    (void)std::filesystem::path("a/b").filename().string();
    struct Menu { bool open = false; int time = 0; } menu; (void)menu.open; (void)menu.time'; then
    fail "the allowed code did not compile"
    cat "$work/out"
fi

# plant NAME CONTENT: a one-file game tree, checked by check_sources.sh.
plant() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree/src/campaign"
    printf '%s\n' "$2" >"$work/tree/src/campaign/$1"
    "$src/tests/check_sources.sh" "$work/tree" >"$work/out" 2>&1
}
good='#include <string>

// Last.
#include "pc/forbidden.h"'
plant good.cpp "$good" || fail "a good game file was refused: $(cat "$work/out")"
plant missing.cpp '#include <filesystem>
void f() { std::filesystem::remove("x"); }'
status=$?
[ $status -ne 0 ] && grep -q 'missing.cpp: its last include' "$work/out" || fail "a file without the header passed"
plant early.cpp '#include "pc/forbidden.h"
#include <unistd.h>'
status=$?
[ $status -ne 0 ] && grep -q 'early.cpp: its last include' "$work/out" || fail "a file with the header first passed"
plant lifted.cpp "$good
#undef unlink"
status=$?
[ $status -ne 0 ] && grep -q 'lifting a forbidden name' "$work/out" || fail "an #undef passed"

[ $failures -eq 0 ] && echo "planted calls fail"
exit $((failures > 0))
