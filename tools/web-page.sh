#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Lays out the browser build's page: the compiled game from the Emscripten
# build folder, the page's own files, the icons the native build drew, and
# the source it was made from, which the page links to. The offline copy's
# version is the digest of the files it keeps, so that a new build replaces
# it and an unchanged one does not.
# Usage: web-page.sh EMSCRIPTEN_BUILD OUT NATIVE_BUILD
set -eu
from=$1
out=$2
native=$3
root=$(cd "$(dirname "$0")/.." && pwd)
icons=$native/icons/hicolor
mkdir -p "$out"
cp "$from/sirvetu.js" "$from/sirvetu.wasm" "$from/sirvetu.data" "$out/"
cp "$root/web/index.html" "$root/web/sirvetu-page.js" "$root/web/sirvetu-store.js" \
    "$root/web/manifest.webmanifest" "$out/"
for size in 32 192 512; do
    cp "$icons/${size}x$size/apps/ee.sirvetu.Sirvetu.png" "$out/icon-$size.png"
done
version=$(cd "$out" && cat index.html sirvetu-page.js sirvetu-store.js sirvetu.js sirvetu.wasm sirvetu.data \
    manifest.webmanifest icon-32.png icon-192.png icon-512.png | sha256sum | cut -c1-16)
sed "s/@VERSION@/$version/" "$root/web/sirvetu-sw.js" >"$out/sirvetu-sw.js"
if git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
    git -C "$root" archive --format=tar.gz --prefix=sirvetu/ -o "$out/sirvetu-source.tar.gz" HEAD
else
    tar -C "$root/.." --exclude-vcs --exclude='*/build' --exclude='*/build-*' --exclude='node_modules' \
        -czf "$out/sirvetu-source.tar.gz" "$(basename "$root")"
fi
echo "the page is in $out"
