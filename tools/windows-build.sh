#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build: SDL2 from Debian's own source package and the game,
# cross-compiled with Debian's MinGW-w64, packed into
# build-win/sirvetu-VERSION-win64.zip and the installer
# build-win/sirvetu-VERSION-win64-setup.exe (Debian's NSIS). The built SDL2
# stays in build-win, so a second run builds only the game. Nothing comes
# from outside Debian's archive. Two runs from clean give the same bytes:
# every file carries the time of debian/changelog (or $SOURCE_DATE_EPOCH).
# Usage: windows-build.sh [OUT] (build-win beside the checkout by default);
# JOBS=N sets the parallel jobs. Exits 77 when a tool is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$root/build-win}" && cd "${1:-$root/build-win}" && pwd)
jobs=${JOBS:-2}
version=$("$root/tools/version.sh")
toolchain=$root/tools/mingw-w64.cmake

for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-strip cmake zip dpkg-source dpkg-parsechangelog makensis; do
    if ! command -v "$tool" >/dev/null; then
        echo "windows-build: $tool is missing (make windows installs it as root)" >&2
        exit 77
    fi
done

# The one time of the build: strip writes it into each program's header, and
# every file of the zip and the installer carries it.
epoch=${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l "$root/debian/changelog" -STimestamp)}
export SOURCE_DATE_EPOCH=$epoch

# A fresh Debian has no deb-src lines. As root, the same mirrors as the
# binary sources are added for source packages; anyone else is told.
# A source package downloaded before is used again.
fetch_sdl_source() {
    local dir=$1
    mkdir -p "$dir"
    if compgen -G "$dir/*.dsc" >/dev/null; then return 0; fi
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

# How SDL2 is built; a build made otherwise is made again. No time of
# linking and no build folder in the DLL, so that it is the same every time.
sdl=$out/sdl2
sdl_source=$out/sdl2-source/sdl
sdl_recipe="reproducible 1"
if [ ! -f "$sdl/lib/libSDL2.dll.a" ] || [ ! -f "$sdl/bin/SDL2.dll" ] ||
    [ "$(cat "$sdl/recipe" 2>/dev/null)" != "$sdl_recipe" ]; then
    echo "== SDL2 from Debian's source package"
    rm -rf "$sdl_source" "$out/sdl2-build" "$sdl"
    fetch_sdl_source "$out/sdl2-source"
    (cd "$out/sdl2-source" && dpkg-source --no-check -x ./*.dsc sdl >/dev/null)
    cmake -S "$sdl_source" -B "$out/sdl2-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF \
        -DCMAKE_C_FLAGS="-ffile-prefix-map=$sdl_source/=" \
        -DCMAKE_SHARED_LINKER_FLAGS="-Wl,--no-insert-timestamp" \
        -DCMAKE_INSTALL_PREFIX="$sdl" >"$out/sdl2-configure.log"
    cmake --build "$out/sdl2-build" -j "$jobs" >"$out/sdl2-build.log"
    cmake --install "$out/sdl2-build" >/dev/null
    cp "$sdl_source/LICENSE.txt" "$sdl/LICENSE-SDL2.txt"
    echo "$sdl_recipe" >"$sdl/recipe"
    rm -rf "$out/sdl2-build"
fi

# The data generator runs on this machine, and the guides are made here.
echo "== the data generator and the guides"
cmake -S "$root" -B "$out/host" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSIRVETU_TESTS=OFF -DSIRVETU_BENCH=OFF >/dev/null
cmake --build "$out/host" -j "$jobs" --target mkdata guides >/dev/null

echo "== sirvetu.exe and sirvetu.com"
cmake -S "$root" -B "$out/game" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSDL2_DIR="$sdl/lib/cmake/SDL2" -DSIRVETU_MKDATA="$out/host/tools/mkdata/mkdata" \
    -DSIRVETU_TESTS=OFF -DSIRVETU_BENCH=OFF >/dev/null
cmake --build "$out/game" -j "$jobs" --target sirvetu sirvetu-console
# Windows counts a version in four numbers.
IFS=. read -r major minor patch tweak <<<"$version"
version4=$major.$minor.${patch:-0}.${tweak:-0}

# The program with its data folder beside it, as it finds it, and the texts
# a Windows player opens: CRLF, and UTF-8 that Notepad knows by its mark.
name=sirvetu-$version-win64
stage=$out/$name
zip=$out/$name.zip
setup=$out/$name-setup.exe
rm -rf "$stage" "$zip" "$setup"
mkdir -p "$stage/data"
for program in sirvetu.exe sirvetu.com; do
    x86_64-w64-mingw32-strip -o "$stage/$program" "$out/game/$program"
done
x86_64-w64-mingw32-strip -o "$stage/SDL2.dll" "$sdl/bin/SDL2.dll"
cp "$out/game/data/"* "$stage/data/"
windows_text() {
    { printf '\357\273\277'; sed 's/\r$//; s/$/\r/' "$1"; } >"$2"
}
for text in README.txt LIESMIT.txt; do
    sed "s/@VERSION@/$version/g" "$root/dist/windows/$text" >"$out/$text"
    windows_text "$out/$text" "$stage/$text"
done
windows_text "$root/LICENSE" "$stage/LICENSE.txt"
windows_text "$root/NOTICE" "$stage/NOTICE.txt"
windows_text "$sdl/LICENSE-SDL2.txt" "$stage/LICENSE-SDL2.txt"
# The guides in doc\ (where the game's --help names them) with every
# picture they show; the developers' README beside them there is not for
# the player.
mkdir -p "$stage/doc"
for page in guide.html juhend.html; do
    cp "$out/host/doc/$page" "$stage/doc/"
    for link in $(grep -oE '(src|href)="[^"#:]+"' "$out/host/doc/$page" | sed 's/^[a-z]*="//; s/"$//' | sort -u); do
        case $link in
            *.html) ;;
            *)
                mkdir -p "$stage/doc/$(dirname "$link")"
                cp "$out/host/doc/$link" "$stage/doc/$link"
                ;;
        esac
    done
done

# One time and one mode for every file, and the names in one order.
find "$stage" -type d -exec chmod 755 {} +
find "$stage" -type f -exec chmod 644 {} +
chmod 755 "$stage"/*.exe "$stage"/*.com "$stage"/*.dll
find "$stage" -exec touch -h -d "@$epoch" {} +
(cd "$out" && find "$name" | LC_ALL=C sort | TZ=UTC zip -qX -@ "$zip")

# The installer's file list, from the staged folder: what it puts in, its
# uninstaller takes out again, and nothing else.
nsis_files=$out/installer-files.nsh
(
    cd "$stage"
    if find . | grep -q '["$`]'; then
        echo "windows-build: a staged name holds a character NSIS would read" >&2
        exit 1
    fi
    echo '!macro InstallFiles'
    find . -type d | LC_ALL=C sort | while IFS= read -r dir; do
        rel=${dir#.}
        echo "    SetOutPath \"\$INSTDIR${rel//\//\\}\""
        find "$dir" -mindepth 1 -maxdepth 1 -type f | LC_ALL=C sort | while IFS= read -r file; do
            echo "    File \"$stage/${file#./}\""
        done
    done
    echo '!macroend'
    echo '!macro RemoveFiles'
    find . -type f | LC_ALL=C sort | while IFS= read -r file; do
        rel=${file#./}
        echo "    Delete \"\$INSTDIR\\${rel//\//\\}\""
    done
    find . -mindepth 1 -type d | LC_ALL=C sort -r | while IFS= read -r dir; do
        rel=${dir#./}
        echo "    RMDir \"\$INSTDIR\\${rel//\//\\}\""
    done
    echo '!macroend'
) >"$nsis_files"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DVERSION4="$version4" -DSTAGE="$stage" \
    -DFILES="$nsis_files" -DICON="$out/game/icons/sirvetu.ico" \
    -DSIZE_KB="$(du -sk --apparent-size "$stage" | cut -f1)" -DOUTFILE="$setup" \
    "$root/dist/windows/installer.nsi"
touch -d "@$epoch" "$zip" "$setup"
echo "$zip"
echo "$setup"
