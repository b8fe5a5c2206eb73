#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Records the golden campaigns as a player would play them: the SDL build in a
# window on a virtual X server, driven by xdotool from the campaign's plan,
# which is its headless script (tests/e2e/golden/NAME.txt). The recording goes
# to tests/e2e/golden/NAME.rpl; the suite replays it headless and compares.
# Replay it once with SIRVETU_UPDATE_GOLDEN=1 and look at the pictures before
# committing what it wrote.
#
#   tools/record-golden.sh PROGRAM NAME SEED [OUT]
#
# Each key of the plan is sent alone and followed by a wait until the window
# has stopped changing, since the SDL game, unlike the headless one, takes
# keys whenever they come; `wait MS` is real time here. `shot` and `state`
# put a mark into the recording (Shift+F12), named after the plan's file.
# Lines "#! ..." are for this driver alone (the headless run reads them as
# comments). Recording is how the committed files are made, not a test:
# waits are generous.
#
# Needs Xvfb, xdotool, xwininfo and ImageMagick's import.
set -euo pipefail

game=$1
name=$2
seed=$3
here=$(cd "$(dirname "$0")/.." && pwd)
plan=$here/tests/e2e/golden/$name.txt
out=${4:-$here/tests/e2e/golden/$name.rpl}
[ -f "$plan" ] || { echo "no plan $plan" >&2; exit 2; }
for tool in Xvfb xdotool xwininfo import; do
    command -v "$tool" > /dev/null || { echo "needs $tool" >&2; exit 2; }
done

work=$(mktemp -d)
pids=()
cleanup() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2> /dev/null || true
        wait "${pids[i]}" 2> /dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# No sound device, whatever the machine has: the game plays on silently.
export ALSA_CONFIG_PATH=$work/alsa.conf PULSE_SERVER=unix:$work/no-pulse AUDIODEV=$work/no-dsp
export JACK_NO_START_SERVER=1 XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config
: > "$ALSA_CONFIG_PATH"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER SDL_AUDIODRIVER SDL_RENDER_DRIVER

Xvfb -displayfd 3 -noreset -screen 0 800x600x24 -nolisten tcp 3> "$work/display" > /dev/null 2>&1 &
pids+=($!)
for _ in $(seq 600); do
    [ "$(wc -l < "$work/display")" -ge 1 ] && break
    sleep 0.1
done
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY

"$game" --window --scale 1 --seed "$seed" --save-dir "$work/save" --record "$work/recorded.rpl" \
    > "$work/out" 2> "$work/err" &
game_pid=$!
pids+=("$game_pid")

window=
for _ in $(seq 300); do
    window=$(xdotool search --onlyvisible --name '^Sirvetu' 2> /dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    kill -0 "$game_pid" 2> /dev/null || { cat "$work/err" >&2; exit 1; }
    sleep 0.2
done
[ -n "$window" ] || { echo "no window showed" >&2; exit 1; }
sleep 1

# Until STILL pictures of the window a quarter of a second apart (two unless
# told) are the same, at most ten seconds: the game has drawn what the last
# input asked for.
settle() {
    local still=${1:-2} last= now same=1
    for _ in $(seq 40); do
        now=$(import -window "$window" rgb:- 2> /dev/null | md5sum)
        if [ "$now" = "$last" ]; then
            same=$((same + 1))
            [ "$same" -ge "$still" ] && return
        else
            same=1
        fi
        last=$now
        sleep 0.25
    done
}

keysym() {
    case $1 in
        Enter) echo Return ;;
        Esc) echo Escape ;;
        Space) echo space ;;
        Up | Down | Left | Right | F12) echo "$1" ;;
        *) echo "$1" ;;
    esac
}

# Pixel (X, Y) of the window as six hex digits.
pixel() {
    import -window "$window" -crop "1x1+$1+$2" -depth 8 txt:- 2> /dev/null |
        grep -oiE '#[0-9a-f]{6}' | head -n 1 | tr -d '#' | tr 'A-F' 'a-f'
}

send() {
    xdotool key --window "$window" "$(keysym "$1")"
    sleep 0.1
    settle
}

# "#! pass-until X Y RRGGBB": what the headless run met at once may come
# months later here, where the battles' rounds fell otherwise and drew other
# numbers: Pass until the pixel shows that colour.
until_pixel() {
    local month
    for month in $(seq 60); do
        settle 4
        local shown
        shown=$(pixel "$1" "$2")
        echo "$plan:$line_no: ($1, $2) shows $shown" >&2
        [ "$shown" = "$3" ] && return
        send Down
        send Down
        send Down
        send Down
        send Enter
        sleep 3
    done
    echo "$plan:$line_no: ($1, $2) never showed $3" >&2
    exit 1
}

marks=()
line_no=0
while IFS= read -r line || [ -n "$line" ]; do
    line_no=$((line_no + 1))
    if [[ $line == '#! pass-until '* ]]; then
        read -r -a word <<< "${line#'#! pass-until '}"
        until_pixel "${word[@]}"
        continue
    fi
    line=${line%%#*}
    read -r -a word <<< "$line" || true
    [ ${#word[@]} -eq 0 ] && continue
    kill -0 "$game_pid" 2> /dev/null || { echo "$plan:$line_no: the game has ended" >&2; exit 1; }
    case ${word[0]} in
        key)
            if [ "${word[1]}" = Esc ] && [ "${word[2]:-1}" = 2 ]; then
                # Both at once: the second lands in the round after the first.
                xdotool key --window "$window" --delay 0 Escape Escape
                sleep 0.1
                settle
                continue
            fi
            for _ in $(seq "${word[2]:-1}"); do send "${word[1]}"; done
            ;;
        wait) sleep "$(awk -v ms="${word[1]}" 'BEGIN { print ms / 1000 }')" ;;
        move) xdotool mousemove --window "$window" "${word[1]}" "${word[2]}" ;;
        click)
            xdotool mousemove --window "$window" "${word[1]}" "${word[2]}" click 1
            sleep 0.1
            settle
            ;;
        press) xdotool mousedown "$([ "${word[1]}" = right ] && echo 3 || echo 1)" ;;
        release) xdotool mouseup "$([ "${word[1]}" = right ] && echo 3 || echo 1)" ;;
        shot | state)
            # A mark in the recording, named after it when the game has ended;
            # the month's end can stand still for a moment before it goes on.
            settle 6
            xdotool key --window "$window" shift+F12
            marks+=("${word[1]%.*}")
            sleep 0.2
            ;;
        *) echo "$plan:$line_no: cannot drive '${word[0]}'" >&2; exit 2 ;;
    esac
done < "$plan"

settle
# Closing the window ends the game, and the recording with it.
kill -TERM "$game_pid"
code=0
wait "$game_pid" || code=$?
[ "$code" -eq 0 ] || { echo "the game ended with $code" >&2; cat "$work/err" >&2; exit 1; }
# The recorder numbers its marks in order; the plan's names say what they show.
# So renamed, the file is edited, and a replay that records it seals it again.
script='s/^sum .*/sum edited/;'
for i in "${!marks[@]}"; do script+="s/^\([0-9]*\) mark mark-$((i + 1)) /\1 mark ${marks[i]} /;"; done
sed -i "$script" "$work/recorded.rpl"
"$game" --headless --replay "$work/recorded.rpl" --record "$out" --shots "$work" > /dev/null ||
    { echo "the recording does not replay" >&2; exit 1; }
[ "$(grep -c '^[0-9]* mark ' "$out")" -eq "${#marks[@]}" ] ||
    { echo "$out holds $(grep -c '^[0-9]* mark ' "$out") marks, the plan ${#marks[@]}" >&2; exit 1; }
echo "recorded $out"
