#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build: SDL2 from Debian's own source package and the game,
# cross-compiled with Debian's MinGW-w64, packed into
# build-win/sirvetu-VERSION-win64.zip. The built SDL2 stays in build-win, so a
# second run builds only the game. Nothing comes from outside Debian's archive.
# Usage: windows-build.sh [OUT] (build-win beside the checkout by default);
# JOBS=N sets the parallel jobs. Exits 77 when a tool is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$root/build-win}" && cd "${1:-$root/build-win}" && pwd)
jobs=${JOBS:-2}
version=$("$root/tools/version.sh")
toolchain=$root/tools/mingw-w64.cmake

for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-strip cmake zip dpkg-source; do
    if ! command -v "$tool" >/dev/null; then
        echo "windows-build: $tool is missing (make windows installs it as root)" >&2
        exit 77
    fi
done

# A fresh Debian has no deb-src lines. As root, the same mirrors as the
# binary sources are added for source packages; anyone else is told.
fetch_sdl_source() {
    local dir=$1
    mkdir -p "$dir"
    if (cd "$dir" && apt-get source --download-only libsdl2 >/dev/null 2>&1); then return 0; fi
    if [ "$(id -u)" -ne 0 ]; then
        echo "windows-build: apt-get source libsdl2 found no source package." >&2
        echo "  Add deb-src lines for your Debian mirror, run apt-get update, and try again" >&2
        echo "  (as root, make windows adds them itself)." >&2
        exit 1
    fi
    local list=/etc/apt/sources.list.d/sirvetu-deb-src.sources
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$list"
    elif [ -f /etc/apt/sources.list ]; then
        sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list >/etc/apt/sources.list.d/sirvetu-deb-src.list
    else
        echo "windows-build: no Debian sources list to take the mirror from" >&2
        exit 1
    fi
    echo "windows-build: added source package lines for apt ($list) and updating"
    apt-get -o DPkg::Lock::Timeout=300 update -qq
    (cd "$dir" && apt-get source --download-only libsdl2 >/dev/null)
}

sdl=$out/sdl2
if [ ! -f "$sdl/lib/libSDL2.dll.a" ] || [ ! -f "$sdl/bin/SDL2.dll" ]; then
    echo "== SDL2 from Debian's source package"
    rm -rf "$out/sdl2-source" "$out/sdl2-build" "$sdl"
    fetch_sdl_source "$out/sdl2-source"
    (cd "$out/sdl2-source" && dpkg-source --no-check -x ./*.dsc sdl >/dev/null)
    cmake -S "$out/sdl2-source/sdl" -B "$out/sdl2-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF \
        -DCMAKE_INSTALL_PREFIX="$sdl" >"$out/sdl2-configure.log"
    cmake --build "$out/sdl2-build" -j "$jobs" >"$out/sdl2-build.log"
    cmake --install "$out/sdl2-build" >/dev/null
    cp "$out/sdl2-source/sdl/LICENSE.txt" "$sdl/LICENSE-SDL2.txt"
    rm -rf "$out/sdl2-build"
fi

# The data generator runs on this machine.
echo "== the data generator"
cmake -S "$root" -B "$out/host" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSIRVETU_TESTS=OFF -DSIRVETU_BENCH=OFF >/dev/null
cmake --build "$out/host" -j "$jobs" --target mkdata >/dev/null

echo "== sirvetu.exe"
cmake -S "$root" -B "$out/game" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSDL2_DIR="$sdl/lib/cmake/SDL2" -DSIRVETU_MKDATA="$out/host/tools/mkdata/mkdata" \
    -DSIRVETU_TESTS=OFF -DSIRVETU_BENCH=OFF >/dev/null
cmake --build "$out/game" -j "$jobs" --target sirvetu

# The program with its data folder beside it, as it finds it.
name=sirvetu-$version-win64
stage=$out/$name
rm -rf "$stage" "$out/$name.zip"
mkdir -p "$stage/data"
x86_64-w64-mingw32-strip -o "$stage/sirvetu.exe" "$out/game/sirvetu.exe"
x86_64-w64-mingw32-strip -o "$stage/SDL2.dll" "$sdl/bin/SDL2.dll"
cp "$sdl/LICENSE-SDL2.txt" "$stage/"
cp "$out/game/data/"* "$stage/data/"
cp "$root/README.md" "$root/LICENSE" "$root/NOTICE" "$stage/"
(cd "$out" && zip -qrX "$name.zip" "$name")
echo "$out/$name.zip"
