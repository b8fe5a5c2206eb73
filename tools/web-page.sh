#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Lays out the browser build's page: the compiled game from the Emscripten
# build folder, the page's own files, and the source it was made from, which
# the page links to.
# Usage: web-page.sh EMSCRIPTEN_BUILD OUT
set -eu
from=$1
out=$2
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"
cp "$from/sirvetu.js" "$from/sirvetu.wasm" "$from/sirvetu.data" "$out/"
cp "$root/web/index.html" "$root/web/sirvetu-page.js" "$out/"
if git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
    git -C "$root" archive --format=tar.gz --prefix=sirvetu/ -o "$out/sirvetu-source.tar.gz" HEAD
else
    tar -C "$root/.." --exclude-vcs --exclude='*/build' --exclude='*/build-*' --exclude='node_modules' \
        -czf "$out/sirvetu-source.tar.gz" "$(basename "$root")"
fi
echo "the page is in $out"
