#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every C++ file keeps to .clang-format.
set -u
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
    echo "clang-format not installed; formatting not checked"
    exit 0
fi
bad=$(for f in $(git ls-files '*.cpp' '*.h' 2>/dev/null); do
    clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"
done)
if [ -n "$bad" ]; then
    echo "not formatted (run make format):"
    echo "$bad"
    exit 1
fi
echo "all files formatted"
