#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A real click beside "Sõdur" in the buying window of the SDL build, on a
# virtual X server: a click of about 100 ms buys one soldier, and a button
# held for 2 s about 25 (one at once, then after 0.4 s about 15 a second).
# The count is read back from a game saved afterwards.
#
#   tests/sdl/side_click_test.sh SIRVETU [HOLD_SECONDS EXPECTED_LOW EXPECTED_HIGH]...
#
# Without arguments after the program: 0.1 s buys exactly 1, 2 s 18 to 32.
# Needs Xvfb and xdotool.
set -euo pipefail
shopt -s inherit_errexit

game=$1
shift
[ $# -gt 0 ] || set -- 0.1 1 1 2 18 32
for tool in Xvfb xdotool od; do
    command -v "$tool" > /dev/null || { echo "needs $tool"; exit 1; }
done

work=$(mktemp -d)
xvfb=
player=
# shellcheck disable=SC2317  # called by the trap
cleanup() {
    [ -n "$player" ] && kill "$player" 2> /dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT
# The player's own settings file stays out of it.
export XDG_CONFIG_HOME=$work/config
trap 'exit 1' INT TERM

# Xvfb picks a free display itself, since other servers may run beside this one.
Xvfb -displayfd 3 -noreset -screen 0 800x600x24 -fbdir "$work" -nolisten tcp 3> "$work/display" 2> /dev/null &
xvfb=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
DISPLAY=:$(cat "$work/display")
export DISPLAY SDL_AUDIODRIVER=dummy

# The screen pixel at window point (x, y) as rrggbb, from the server's frame
# buffer, an XWD file: 32 bits a pixel, blue first.
pixel() {
    local h
    read -r -a h <<< "$(od -An -v -tu4 --endian=big -N100 "$work/Xvfb_screen0" | tr '\n' ' ')"
    local at=$((h[0] + h[19] * 12 + (wy + $2) * h[12] + (wx + $1) * 4))
    local b g r
    read -r b g r _ <<< "$(od -An -v -tx1 -j "$at" -N4 "$work/Xvfb_screen0")"
    echo "$r$g$b"
}

# Waits up to 30 s until the pixel is (or with "!" is not) the colour.
waitFor() {
    local x=$1 y=$2 colour=$3
    for _ in $(seq 300); do
        local now
        now=$(pixel "$x" "$y")
        if [ "${colour#!}" != "$colour" ]; then
            [ "$now" != "${colour#!}" ] && return 0
        else
            [ "$now" = "$colour" ] && return 0
        fi
        sleep 0.1
    done
    echo "pixel ($x, $y) stayed $(pixel "$x" "$y"), wanted $colour" >&2
    return 1
}

keys() {
    for k in "$@"; do
        xdotool key "$k"
        sleep 0.15
    done
}

readonly grey=aaaaaa window=00aaaa

# Soldiers in the army after buying with the button held for $1 seconds.
bought() {
    local save=$work/save-$1
    mkdir -p "$save"
    "$game" --window --scale 1 --seed 7 --save-dir "$save" > "$work/log" 2>&1 &
    player=$!
    local wid
    wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^Sirvetu$' | head -1)
    [ -n "$wid" ] || { echo "no game window; the game said: $(cat "$work/log")" >&2; return 1; }
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    wx=$X wy=$Y
    xdotool mousemove --window "$wid" 320 240
    # Space ends the title and the intro; the main screen's grey frame follows.
    for _ in $(seq 60); do
        [ "$(pixel 630 470)" = "$grey" ] && break
        xdotool key space
        sleep 0.5
    done
    waitFor 630 470 "$grey"
    # "Ostmine" opens the window; right of "Sõdur" is Right.
    keys Down Down Return
    waitFor 35 440 "$window"
    xdotool mousemove --window "$wid" 250 335
    sleep 0.3
    xdotool mousedown 1
    sleep "$1"
    xdotool mouseup 1
    sleep 0.3
    # "Jätkamine" closes the window and ends the month; then "Valikud",
    # "Salvestamine" and the first slot.
    keys Up Return
    waitFor 35 440 "!$window"
    sleep 2
    keys Down Down Down Down Down Return
    sleep 0.5
    keys Down Down Return
    waitFor 345 140 "$window"
    keys Return
    waitFor 345 140 "!$window"
    kill "$player" 2> /dev/null || true
    wait "$player" 2> /dev/null || true
    player=
    # armySoldiers at byte 168 of the first slot; a new game starts with one man.
    local army
    army=$(od -An -tu2 --endian=little -j 168 -N2 "$save"/[Ss][Ee][Ii][Ss][Uu][Dd].[Vv][Rr][Kk])
    echo $((army - 1))
}

status=0
while [ $# -ge 3 ]; do
    n=$(bought "$1")
    if [ "$n" -ge "$2" ] && [ "$n" -le "$3" ]; then
        echo "held $1 s: bought $n"
    else
        echo "held $1 s: bought $n, expected $2 to $3"
        status=1
    fi
    shift 3
done
exit $status
