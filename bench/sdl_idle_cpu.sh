#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What the SDL backend costs while the game waits for the player, on a
# virtual X server, beside a plain SDL loop that waits in
# SDL_WaitEventTimeout(10) in the same run. For the real game: CPU share of
# one core on the title, in the main menu and in a field battle (with the
# battle's rounds a second), the time from a key sent with xdotool to the
# picture changing, and the time from start to the first frame as the
# program's own present stamps it (and as the screen shows it). Targets: the
# title and the menu under 0.5 % of a core, the battle under 2 %, two rounds a
# second, a key's picture within a display frame (16 ms).
# Then the layer's menu-like screen (sdl_idle) per renderer.
#
#   bench/sdl_idle_cpu.sh [BUILD_DIR] [SECONDS] [OTHER_SIRVETU]
#
# BUILD_DIR defaults to $BUILD, else build/, and must hold sirvetu and
# bench/sdl_idle/{sdl_idle,plain_loop,screen_watch}. OTHER_SIRVETU, an older
# build of the game, is measured the same way in the same run. Needs Xvfb and
# xdotool. MUTE=1 runs the game with --mute.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-${BUILD:-$here/build}}" && pwd)
seconds=${2:-10}
other=${3:-}
tools=$build/bench/sdl_idle
game=$build/sirvetu
for tool in Xvfb xdotool; do
    command -v "$tool" > /dev/null || { echo "needs $tool (apt-get install xvfb xdotool)"; exit 1; }
done
for program in "$game" "$tools/sdl_idle" "$tools/plain_loop" "$tools/screen_watch"; do
    [ -x "$program" ] || { echo "build it first: $program"; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2> /dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# The screen is the game's own size, so full screen maps game pixels 1:1.
Xvfb -displayfd 3 -noreset -screen 0 640x480x24 -fbdir "$work" -nolisten tcp 3> "$work/display" 2> /dev/null &
pids+=($!)
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
DISPLAY=:$(cat "$work/display")
export DISPLAY SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# The player's own settings file would choose another window.
export XDG_CONFIG_HOME=$work/config
fb=$work/Xvfb_screen0

# CPU time of every thread of a process, in nanoseconds.
cpu_ns() {
    cat /proc/"$1"/task/*/schedstat 2> /dev/null | awk '{ s += $1 } END { printf "%d", s }'
}

# CPU share of one core of the game and of the plain loop over $seconds.
measure() {
    local label=$1 span=${2:-$seconds} g0 p0 g1 p1
    g0=$(cpu_ns "$player")
    p0=$(cpu_ns "$plain")
    sleep "$span"
    g1=$(cpu_ns "$player")
    p1=$(cpu_ns "$plain")
    awk -v l="$label" -v g=$((g1 - g0)) -v p=$((p1 - p0)) -v s="$span" \
        'BEGIN { printf "   %-12s %5.2f %% of a core   (plain SDL loop %5.2f %%)\n", l, g / s / 1e7, p / s / 1e7 }'
}

keys() {
    for k in "$@"; do
        xdotool key "$k"
        sleep 0.3
    done
}

# A new campaign in slot 1 where the Order holds the counties round Sakala,
# each side with 60,000 men: a liberation is a battle that does not end.
battle_save() {
    local file=$1/seisud.vrk c
    cp "$build/data/SEISUD.VRK" "$file"
    put8() { printf '%b' "\\x$(printf %02x "$2")" | dd of="$file" bs=1 seek="$1" conv=notrunc status=none; }
    put16() { put8 "$1" $(($2 & 255)); put8 $(($1 + 1)) $(($2 >> 8)); }
    for c in 2 7 8 14; do put8 $((12 * (c - 1) + 11)) 1; done
    put8 194 4
    put16 168 60000
    put16 176 60000
}

"$tools/plain_loop" &
plain=$!
pids+=("$plain")
sleep 1

run_game() {
    local program=$1 save start stamp shown
    save=$work/save-$RANDOM
    mkdir -p "$save"
    battle_save "$save"
    echo "== $program"
    # The title's dark red in the top left corner; the window's first
    # appearance is black.
    "$tools/screen_watch" "$fb" 0 0 15 15 colour 550000 > "$work/shown" &
    local watcher=$!
    start=$(date +%s%N)
    SIRVETU_STAMP_FIRST_FRAME=1 "$program" ${MUTE:+--mute} --save-dir "$save" --data "$build/data" \
        > /dev/null 2> "$work/err" &
    player=$!
    pids+=("$player")
    wait "$watcher" || true
    for _ in $(seq 100); do
        grep -q "first frame presented" "$work/err" && break
        sleep 0.1
    done
    stamp=$(sed -n 's/^sirvetu: first frame presented at \([0-9]*\) ns.*/\1/p' "$work/err")
    shown=$(cat "$work/shown")
    if [ -n "$stamp" ]; then
        echo "   first frame  $(((stamp - start) / 1000000)) ms after start (its present)"
    fi
    [ -n "$shown" ] && echo "   first frame  $(((shown - start) / 1000000)) ms after start (the title on the screen)"

    sleep 1
    measure title "$((seconds < 12 ? seconds : 12))"
    keys space
    sleep 1.5
    keys space
    sleep 2
    measure menu
    # Down moves the highlight through the six items, ending on "Valikud".
    local lags=() lag
    for _ in 1 2 3 4 5; do
        lag=$("$tools/screen_watch" "$fb" 520 100 639 320 key Down || echo "none")
        lags+=("$lag")
        sleep 0.3
    done
    echo "   key to picture in the menu (ms): ${lags[*]}"
    # Load slot 1, then free a county next to Sakala.
    keys Return Down Down Down Return Left Return Return Down Down Return
    keys Up Up Up Up Return Down Return Right Return
    sleep 1.5
    measure battle
    echo "   battle rounds a second: $("$tools/screen_watch" "$fb" 166 190 374 243 count 5)"
    kill "$player" 2> /dev/null || true
    wait "$player" 2> /dev/null || true
}

sound="sound through SDL's $SDL_AUDIODRIVER driver"
[ -n "${MUTE:-}" ] && sound="the game muted"
echo "SDL backend under Xvfb 640x480, $seconds s each, $sound"
run_game "$game"
[ -n "$other" ] && run_game "$other"

# The first frame again, in a window: full screen without a window manager
# waits in SDL for one that never answers.
first_frame_in_a_window() {
    local program=$1 save=$work/window-$RANDOM start stamp shown
    mkdir -p "$save"
    "$tools/screen_watch" "$fb" 0 0 15 15 colour 550000 > "$work/shown" &
    local watcher=$!
    start=$(date +%s%N)
    SIRVETU_STAMP_FIRST_FRAME=1 "$program" --window --mute --save-dir "$save" --data "$build/data" \
        > /dev/null 2> "$work/err" &
    player=$!
    pids+=("$player")
    wait "$watcher" || true
    sleep 0.5
    stamp=$(sed -n 's/^sirvetu: first frame presented at \([0-9]*\) ns.*/\1/p' "$work/err")
    shown=$(cat "$work/shown")
    echo "== $program --window: first frame${stamp:+ $(((stamp - start) / 1000000)) ms (its present)}${shown:+ $(((shown - start) / 1000000)) ms (on the screen)}"
    kill "$player" 2> /dev/null || true
    wait "$player" 2> /dev/null || true
}
first_frame_in_a_window "$game"
[ -n "$other" ] && first_frame_in_a_window "$other"

# The same key to picture on the plain loop, now that no game covers it: the
# part of the figures above that is xdotool's and the X server's.
if xdotool search --name '^plain SDL loop$' windowfocus --sync > /dev/null 2>&1; then
    sleep 0.5
    lags=()
    for _ in 1 2 3 4 5; do
        lags+=("$("$tools/screen_watch" "$fb" 0 0 639 479 key space || echo none)")
        sleep 0.3
    done
    echo "== plain SDL loop: key to picture (ms): ${lags[*]}"
fi

echo "== the layer's menu-like screen, per renderer"
for renderer in software opengl; do
    for mode in "--window" "--animate"; do
        echo "-- $renderer $mode"
        SDL_RENDER_DRIVER=$renderer "$tools/sdl_idle" $mode --data "$build/data" --save-dir "$work" \
            --seconds "$seconds" 2> /dev/null | sed 's/^/   /'
    done
done
