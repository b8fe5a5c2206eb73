#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# clang-tidy with the checks of .clang-tidy over the project's own sources, a
# file a process, from the build's compile_commands.json; any finding fails.
# Usage: check_tidy.sh RUN_CLANG_TIDY CLANG_TIDY BUILD_DIR [JOBS]
set -u
run=$1
tidy=$2
build=$3
jobs=${4:-4}
root=$(cd "$(dirname "$0")/.." && pwd)
# Generated files in the build folder are left out: the pattern starts at the checkout.
pattern="^$(printf '%s' "$root" | sed 's/[][\.*^$+?(){}|]/\\&/g')/(src|tools|tests|bench)/"
out=$(mktemp)
planted=$(mktemp --suffix=.cpp)
trap 'rm -f "$out" "$planted"' EXIT
# The checks have to be on: a planted use after a move must be found.
printf '#include <string>\n#include <utility>\nsize_t f(std::string a) {\n    std::string b = std::move(a);\n    return a.size() + b.size();\n}\n' >"$planted"
if ! "$tidy" --config-file="$root/.clang-tidy" "$planted" -- -std=c++20 2>&1 | grep -q 'bugprone-use-after-move'; then
    echo "clang-tidy missed a use after a move: are the checks of .clang-tidy on?"
    exit 1
fi
start=$(date +%s)
"$run" -clang-tidy-binary "$tidy" -p "$build" -j "$jobs" -quiet "$pattern" 2>&1 | sed 's/\x1b\[[0-9;]*m//g' >"$out"
status=${PIPESTATUS[0]}
files=$(grep -cF -- " -quiet $root/" "$out")
if [ $status -ne 0 ] || [ "$files" -eq 0 ]; then
    grep -E ': (warning|error): |^Error|Traceback' "$out" | sort -u
    echo "clang-tidy failed over $files files checked (status $status)"
    exit 1
fi
echo "clang-tidy: $files files clean in $(($(date +%s) - start)) s"
