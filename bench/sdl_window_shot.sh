#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A picture of the SDL window as the X server shows it, to look at by eye:
# whole-pixel scaling without blur, the letterbox, the mouse cursor drawn
# over the picture. Runs the idle bench's menu screen on a virtual X server
# and writes two PNGs into OUT_DIR (default BUILD_DIR/shots): a window at
# scale 2, and full screen (under a window manager when openbox is there).
#
#   bench/sdl_window_shot.sh [BUILD_DIR] [OUT_DIR]    (BUILD_DIR: $BUILD, else build/)
#
# Needs Xvfb, xdotool and python3.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-${BUILD:-$here/build}}" && pwd)
out=${2:-$build/shots}
idle=$build/bench/sdl_idle/sdl_idle
for tool in Xvfb xdotool python3; do
    command -v "$tool" > /dev/null || { echo "needs $tool"; exit 1; }
done
[ -x "$idle" ] || { echo "build sdl_idle first: cmake --build $build --target sdl_idle"; exit 1; }
mkdir -p "$out"

work=$(mktemp -d)
display=:$((90 + RANDOM % 100))
Xvfb "$display" -noreset -screen 0 1600x1200x24 -fbdir "$work" > /dev/null 2>&1 &
xvfb=$!
wm=
cleanup() {
    [ -n "$wm" ] && kill "$wm" 2> /dev/null
    kill "$xvfb" 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$display SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME=$work/config
sleep 1
if command -v openbox > /dev/null; then
    openbox > /dev/null 2>&1 &
    wm=$!
    sleep 1
fi

# The X server's frame buffer is an XWD file; keep only its pixels.
topng() {
    python3 - "$1" "$2" << 'EOF'
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
h = struct.unpack('>25I', data[:100])
header, width, height, line, colours, order = h[0], h[4], h[5], h[12], h[19], h[7]
start = header + colours * 12
rows = []
for y in range(height):
    row = data[start + y * line:start + y * line + width * 4]
    pixels = bytearray()
    for x in range(width):
        b, g, r = (row[4 * x:4 * x + 3] if order == 0 else row[4 * x + 1:4 * x + 4][::-1])
        pixels += bytes((r, g, b))
    rows.append(b'\0' + bytes(pixels))
def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
png = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) +
       chunk(b'IDAT', zlib.compress(b''.join(rows))) + chunk(b'IEND', b''))
open(sys.argv[2], 'wb').write(png)
EOF
}

shot() {
    local name=$1
    shift
    "$idle" "$@" --data "$build/data" --save-dir "$work/save" --seconds 4 > /dev/null 2>&1 &
    local pid=$!
    xdotool search --sync --onlyvisible --name '^Sirvetu$' > /dev/null
    sleep 0.5
    # Over the white panel, where the arrow's black outline shows.
    xdotool mousemove 620 520
    sleep 0.5
    topng "$work/Xvfb_screen0" "$out/$name"
    wait "$pid" || true
    echo "wrote $out/$name"
}

shot sdl_window_scale2.png --window --scale 2
shot sdl_fullscreen.png
