#!/usr/bin/env bash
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
trap 'rm -f "$out"' EXIT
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
