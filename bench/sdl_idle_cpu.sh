#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What the SDL backend costs while the game waits for the player, on virtual
# X servers, each figure beside its anchor in the same run: a plain SDL loop
# that shows one 640x480 picture and waits in SDL_WaitEventTimeout(10).
#
#   bench/sdl_idle_cpu.sh [BUILD_DIR] [SECONDS] [OTHER_SIRVETU]
#
# ROUNDS rounds (3 unless set), interleaved, each with:
#   - the start: exec to the first frame (the program's own stamp of its
#     first present) and to the title on the screen (read from the X
#     server's frame buffer), in a window and in full screen under openbox,
#     beside the plain loop's first frame in each;
#   - the waits, muted and with a sound device (SDL's dummy driver): CPU share
#     of one core (the scheduler's nanoseconds, every thread) and wakeups a
#     second (voluntary context switches) on the title, in the main menu and
#     in a field battle, beside the plain loop over the same seconds; the
#     battle's rounds a second; a key's time to the picture; peak RSS in the
#     menu beside the plain loop's.
# Then the medians, with the load average before and after.
#
# BUILD_DIR defaults to $BUILD, else build/, and must hold sirvetu and
# bench/sdl_idle/{plain_loop,screen_watch}. OTHER_SIRVETU, an older build of
# the game, is measured the same way in the same rounds. Needs Xvfb, xdotool
# and openbox.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-${BUILD:-$here/build}}" && pwd)
seconds=${2:-10}
other=${3:-}
rounds=${ROUNDS:-3}
tools=$build/bench/sdl_idle
games=("$build/sirvetu")
[ -n "$other" ] && games+=("$other")
for tool in Xvfb xdotool openbox; do
    command -v "$tool" > /dev/null || { echo "needs $tool (apt-get install xvfb xdotool openbox)"; exit 1; }
done
for program in "${games[@]}" "$tools/plain_loop" "$tools/screen_watch"; do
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

# A virtual X server NAME of SIZE keeping its screen in $work/NAME/; its
# display goes into $display.
start_x() {
    local name=$1 size=$2
    mkdir -p "$work/$name"
    Xvfb -displayfd 3 -noreset -screen 0 "${size}x24" -fbdir "$work/$name" -nolisten tcp \
        3> "$work/$name/display" > /dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        [ -s "$work/$name/display" ] && break
        sleep 0.1
    done
    display=:$(cat "$work/$name/display")
}
# Servers of the game's size, where full screen maps game pixels 1:1: the
# waits on a bare one; the start in a window on another, where the window
# lies at the top left corner; full screen under a window manager, as on a
# desktop, since without one SDL waits for it.
start_x bare 640x480
bare=$display
start_x win 640x480
win=$display
start_x desk 640x480
desk=$display
DISPLAY=$desk openbox > /dev/null 2>&1 &
pids+=($!)
export SDL_AUDIODRIVER=dummy
# The player's own settings file would choose another window.
export XDG_CONFIG_HOME=$work/config
load_before=$(cut -d ' ' -f 1-3 /proc/loadavg)

# CPU time of every thread of a process, in nanoseconds; its voluntary
# context switches, the times a thread slept and was woken.
cpu_ns() {
    cat /proc/"$1"/task/*/schedstat 2> /dev/null | awk '{ s += $1 } END { printf "%d", s }'
}
wakeups() {
    cat /proc/"$1"/task/*/status 2> /dev/null | awk '/^voluntary_ctxt_switches/ { s += $2 } END { printf "%d", s }'
}
peak_rss() {
    awk '/^VmHWM/ { printf "%.1f", $2 / 1024 }' /proc/"$1"/status
}

# The game and the plain loop over the same seconds: "LABEL game% plain%
# game/s plain/s" into the results.
measure() {
    local label=$1 span=$2 g0 p0 gw0 pw0 g1 p1 gw1 pw1
    g0=$(cpu_ns "$player") p0=$(cpu_ns "$plain") gw0=$(wakeups "$player") pw0=$(wakeups "$plain")
    sleep "$span"
    g1=$(cpu_ns "$player") p1=$(cpu_ns "$plain") gw1=$(wakeups "$player") pw1=$(wakeups "$plain")
    awk -v l="$label" -v g=$((g1 - g0)) -v p=$((p1 - p0)) -v gw=$((gw1 - gw0)) -v pw=$((pw1 - pw0)) -v s="$span" \
        'BEGIN { printf "%s cpu %.4f %.4f wakeups %.1f %.1f\n", l, g / s / 1e7, p / s / 1e7, gw / s, pw / s }' >> "$results"
}

# SDL's audio thread wakes for every block while the device is open: the
# waits are measured once the device has had its second of silence.
device_asleep() {
    for _ in $(seq 50); do
        grep -qs '^SDLAudio' /proc/"$player"/task/*/comm || return 0
        sleep 0.1
    done
    echo "   (the sound device was still open)" >&2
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

# Exec to the first present (the stamp) and to COLOUR in the top left corner
# of server SERVER's screen: "LABEL stamp_ms shown_ms" into the results.
start_up() {
    local label=$1 colour=$2 server=$3 start stamp shown pid
    shift 3
    rm -f "$work/err"
    "$tools/screen_watch" "$work/$server/Xvfb_screen0" 0 0 15 15 colour "$colour" > "$work/shown" &
    local watcher=$!
    sleep 0.2
    start=$(date +%s%N)
    SIRVETU_STAMP_FIRST_FRAME=1 DISPLAY=${!server} "$@" > /dev/null 2> "$work/err" &
    pid=$!
    pids+=("$pid")
    wait "$watcher" || true
    sleep 0.3
    stamp=$(sed -n 's/^[a-z_]*: first frame presented at \([0-9]*\) ns.*/\1/p' "$work/err" | head -n 1)
    shown=$(cat "$work/shown")
    kill "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
    awk -v l="$label" -v s="${stamp:-0}" -v w="${shown:-0}" -v t="$start" \
        'BEGIN { printf "%s start %.1f %.1f\n", l, s ? (s - t) / 1e6 : -1, w ? (w - t) / 1e6 : -1 }' >> "$results"
}

# An ordinary start: the saved games are there already, and the first start's
# copy of them is not timed.
start_ups() {
    local program=$1 name=$2 save=$work/start-$RANDOM
    mkdir -p "$save"
    cp "$build/data/SEISUD.VRK" "$save/seisud.vrk"
    start_up "loop-window" 5555aa win "$tools/plain_loop"
    start_up "$name-window" 550000 win "$program" --window --mute --save-dir "$save" --data "$build/data"
    start_up "loop-full" 5555aa desk "$tools/plain_loop" --fullscreen
    start_up "$name-full" 550000 desk "$program" --mute --save-dir "$save" --data "$build/data"
}

# The title, the menu (its peak RSS and a key's time to the picture) and a
# battle, muted or with the dummy sound device.
waits() {
    local program=$1 label=$2 sound=$3 save=$work/save-$RANDOM lag lags=()
    mkdir -p "$save"
    battle_save "$save"
    DISPLAY=$bare "$program" ${sound:+--mute} --save-dir "$save" --data "$build/data" > /dev/null 2>&1 &
    player=$!
    pids+=("$player")
    export DISPLAY=$bare
    sleep 2
    device_asleep
    measure "$label title" "$((seconds < 12 ? seconds : 12))"
    keys space
    sleep 1.5
    keys space
    sleep 2
    device_asleep
    measure "$label menu" "$seconds"
    echo "$label rss $(peak_rss "$player") $(peak_rss "$plain")" >> "$results"
    # Down moves the highlight through the six items, ending on "Valikud".
    for _ in 1 2 3 4 5; do
        lag=$("$tools/screen_watch" "$work/bare/Xvfb_screen0" 520 100 639 320 key Down || echo "none")
        lags+=("$lag")
        sleep 0.3
    done
    echo "$label keys ${lags[*]}" >> "$results"
    # Load slot 1, then free a county next to Sakala.
    keys Return Down Down Down Return Left Return Return Down Down Return
    keys Up Up Up Up Return Down Return Right Return
    sleep 1.5
    device_asleep
    measure "$label battle" "$seconds"
    echo "$label rounds $("$tools/screen_watch" "$work/bare/Xvfb_screen0" 166 190 374 243 count 5 |
        awk '{ print $1 }')" >> "$results"
    kill "$player" 2> /dev/null || true
    wait "$player" 2> /dev/null || true
}

results=$work/results
: > "$results"
DISPLAY=$bare "$tools/plain_loop" &
plain=$!
pids+=("$plain")
sleep 1
# A key first, so that its peak RSS has the input method's too, as the game's has.
DISPLAY=$bare xdotool search --name '^plain SDL loop$' windowfocus --sync key space > /dev/null 2>&1 || true

echo "SDL backend under Xvfb 640x480, $seconds s a figure, $rounds rounds; load average $load_before"
for round in $(seq "$rounds"); do
    echo "== round $round"
    before=$(wc -l < "$results")
    for i in "${!games[@]}"; do
        name=game
        [ "$i" -gt 0 ] && name=other
        start_ups "${games[$i]}" "$name"
        waits "${games[$i]}" "$name-muted" mute
        waits "${games[$i]}" "$name-sound" ""
    done
    tail -n +"$((before + 1))" "$results" | sed 's/^/   /'
done

# Key to picture on the plain loop, now that no game covers it: the part of
# the figures that is xdotool's and the X server's.
export DISPLAY=$bare
if xdotool search --name '^plain SDL loop$' windowfocus --sync > /dev/null 2>&1; then
    sleep 0.5
    lags=()
    for _ in 1 2 3 4 5; do
        lags+=("$("$tools/screen_watch" "$work/bare/Xvfb_screen0" 0 0 639 479 key space || echo none)")
        sleep 0.3
    done
    echo "loop keys ${lags[*]}" >> "$results"
fi

echo "== medians of $rounds rounds; load average $load_before before, $(cut -d ' ' -f 1-3 /proc/loadavg) after"
awk -v others="${other:+other}" '
    function median(list,    n, v, i, j, t) {
        n = split(list, v, " ")
        for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] + 0 < v[i] + 0) { t = v[i]; v[i] = v[j]; v[j] = t }
        return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    $2 == "start" { stamp[$1] = stamp[$1] " " $3; shown[$1] = shown[$1] " " $4 }
    $3 == "cpu" { k = $1 " " $2; cpu[k] = cpu[k] " " $4; loopcpu[k] = loopcpu[k] " " $5; wake[k] = wake[k] " " $7; loopwake[k] = loopwake[k] " " $8 }
    $2 == "rss" { rss[$1] = rss[$1] " " $3; looprss[$1] = looprss[$1] " " $4 }
    $2 == "keys" || $2 == "rounds" { for (i = 3; i <= NF; i++) if ($i != "none") more[$1 " " $2] = more[$1 " " $2] " " $i }
    END {
        n = split("game" (others ? " other" : ""), who, " ")
        for (w = 1; w <= n; w++) {
            g = who[w]
            for (m = 1; m <= 2; m++) {
                mode = m == 1 ? "window" : "full"
                loop = median(shown["loop-" mode])
                printf "%-6s %-6s first frame %6.1f ms, title shown %6.1f ms = %.2fx the loop'"'"'s first frame %6.1f ms\n",
                    g, mode, median(stamp[g "-" mode]), median(shown[g "-" mode]), median(shown[g "-" mode]) / loop, loop
            }
            for (s = 1; s <= 2; s++) {
                sound = s == 1 ? "muted" : "sound"
                for (p = 1; p <= 3; p++) {
                    place = p == 1 ? "title" : p == 2 ? "menu" : "battle"
                    k = g "-" sound " " place
                    printf "%-6s %-5s %-6s %7.4f %% of a core, %5.1f wakeups/s   (loop %7.4f %%, %5.1f/s)\n",
                        g, sound, place, median(cpu[k]), median(wake[k]), median(loopcpu[k]), median(loopwake[k])
                }
                printf "%-6s %-5s peak RSS in the menu %5.1f MiB = %.2fx the loop'"'"'s %5.1f MiB\n", g, sound,
                    median(rss[g "-" sound]), median(rss[g "-" sound]) / median(looprss[g "-" sound]), median(looprss[g "-" sound])
                printf "%-6s %-5s key to picture %5.1f ms, battle rounds %s a second\n", g, sound,
                    median(more[g "-" sound " keys"]), median(more[g "-" sound " rounds"])
            }
        }
        if (more["loop keys"] != "") printf "loop   key to picture %5.1f ms\n", median(more["loop keys"])
    }' "$results"
