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
# comments): "#! saves NAME" and "#! save-folder none" give the game the saved
# games the suite gives its replay (tests/support/golden_runs.h); a plan with
# "#! data-without" opens no window and cannot be recorded. Recording is how
# the committed files are made, not a test: waits are generous.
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

# No auto-repeat: a key held up by a busy server must not come twice.
Xvfb -displayfd 3 -noreset -r -screen 0 800x600x24 -nolisten tcp 3> "$work/display" > /dev/null 2>&1 &
pids+=($!)
for _ in $(seq 600); do
    [ "$(wc -l < "$work/display")" -ge 1 ] && break
    sleep 0.1
done
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY

# The saved games the plan starts with, as the suite's replay has them.
while read -r mark what name _; do
    [ "$mark" = '#!' ] || continue
    case $what in
        saves) mkdir -p "$work/save" && cp -a "$here/tests/e2e/golden/$name/." "$work/save/" ;;
        save-folder) echo "not a folder" > "$work/save" ;;
        data-without) echo "$plan: the game opens no window without its data files" >&2; exit 2 ;;
    esac
done < "$plan"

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

window_open() {
    xwininfo -id "$window" > /dev/null 2>&1
}

# Until STILL pictures of the window a quarter of a second apart (two unless
# told) are the same, at most ten seconds: the game has drawn what the last
# input asked for.
settle() {
    local still=${1:-2} last= now same=1
    for _ in $(seq 40); do
        # A window that has gone (the game left) stands still for good; import
        # can wait for ever on one that goes while it reads.
        window_open || return 0
        now=$(timeout 5 import -window "$window" rgb:- 2> /dev/null | md5sum) || true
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
    timeout 5 import -window "$window" -crop "1x1+$1+$2" -depth 8 txt:- 2> /dev/null |
        grep -oiE '#[0-9a-f]{6}' | head -n 1 | tr -d '#' | tr 'A-F' 'a-f'
}

# The game reads the keys from its buffer and the mouse as it stands. Input
# that comes while it is busy (a message, the month's end) waits for it: keys
# in order, but a click apart from the keys, and two clicks waiting together
# can reach the game as one long press. So before a click, and before a key
# that follows a click, the window must have stood still longer than any
# message lasts. (A press, a release and a move are timed by the plan's own
# waits, as a held button in a battle must be.)
last_input=
input_kind() {
    if [ "$1" = mouse ] || [ "$last_input" = mouse ]; then settle 12; fi
    last_input=$1
}

# The key that leaves the game can close the window before its release.
send() {
    input_kind key
    xdotool key --window "$window" "$(keysym "$1")" 2> /dev/null || ! window_open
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

# The window's picture now, and one pixel of it as six hex digits.
grab() {
    timeout 5 import -window "$window" "$work/now.png" 2> /dev/null || true
}
at() {
    convert "$work/now.png" -format "%[hex:p{$1,$2}]" info: 2> /dev/null | tr 'A-F' 'a-f'
}

# The main menu waits when its items stand in the panel; during the month's
# end the panel is empty.
menu_waiting() {
    [ "$(convert "$work/now.png" -crop 100x120+530+145 +repage -format %k info: 2> /dev/null)" -gt 1 ]
}

# "#! surrender-until X Y RRGGBB": Pass, and give up every battle the Order
# brings (a held button on "Alistumine" in the field, a click on it in a
# siege), until the pixel shows that colour with the main menu waiting. The
# window's battles fall otherwise than the headless run's, and so do the
# months and the counties the Order picks after them: the plan's lines up to
# "#! resume" are that run's own and are skipped here.
surrender_until() {
    local i
    for i in $(seq 4000); do
        sleep 0.3
        grab
        if [ "$(at 152 230)" = 00aaaa ]; then
            xdotool mousemove --window "$window" 270 299 mousedown 1
            sleep 0.3
            xdotool mouseup 1
            sleep 1.5
            continue
        fi
        if [ "$(at 440 350)" = 00aaaa ]; then
            xdotool mousemove --window "$window" 400 268 click 1
            sleep 1.5
            continue
        fi
        menu_waiting || continue
        if [ "$(at "$1" "$2")" = "$3" ]; then
            echo "$plan:$line_no: ($1, $2) shows $3" >&2
            return
        fi
        xdotool mousemove --window "$window" 583 240 click 1
        sleep 1
    done
    echo "$plan:$line_no: ($1, $2) never showed $3" >&2
    exit 1
}

marks=()
line_no=0
skipping=0
while IFS= read -r line || [ -n "$line" ]; do
    line_no=$((line_no + 1))
    if [[ $line == '#! resume'* ]]; then
        skipping=0
        continue
    fi
    [ "$skipping" -eq 1 ] && continue
    if [[ $line == '#! pass-until '* ]]; then
        read -r -a word <<< "${line#'#! pass-until '}"
        until_pixel "${word[@]}"
        continue
    fi
    if [[ $line == '#! surrender-until '* ]]; then
        read -r -a word <<< "${line#'#! surrender-until '}"
        surrender_until "${word[@]}"
        skipping=1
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
                input_kind key
                xdotool key --window "$window" --delay 0 Escape Escape
                sleep 0.1
                settle
                continue
            fi
            count=${word[2]:-1}
            if [ "$count" -ge 10 ] && [[ ${word[1]} =~ ^(Up|Down|Left|Right)$ ]]; then
                # Long runs of one arrow, as in the transfer and buying windows,
                # go at a steady pace the game keeps up with, then settle once.
                input_kind key
                xdotool key --window "$window" --repeat "$count" --repeat-delay 40 "${word[1]}"
                sleep 0.2
                settle
            else
                for _ in $(seq "$count"); do send "${word[1]}"; done
            fi
            ;;
        wait) sleep "$(awk -v ms="${word[1]}" 'BEGIN { print ms / 1000 }')" ;;
        move) xdotool mousemove --window "$window" "${word[1]}" "${word[2]}" ;;
        click)
            input_kind mouse
            xdotool mousemove --window "$window" "${word[1]}" "${word[2]}" click 1
            sleep 0.1
            settle
            ;;
        press) xdotool mousedown "$([ "${word[1]}" = right ] && echo 3 || echo 1)" ;;
        release) xdotool mouseup "$([ "${word[1]}" = right ] && echo 3 || echo 1)" ;;
        shot | state)
            # A mark in the recording, named after it when the game has ended;
            # the month's end can stand still for a moment before it goes on,
            # and a message for two and a half seconds.
            settle 12
            xdotool key --window "$window" shift+F12
            marks+=("${word[1]%.*}")
            sleep 0.2
            ;;
        *) echo "$plan:$line_no: cannot drive '${word[0]}'" >&2; exit 2 ;;
    esac
done < "$plan"

# Closing the window ends the game, and the recording with it, unless the
# plan left the game itself.
if kill -0 "$game_pid" 2> /dev/null; then
    settle
    kill -TERM "$game_pid" 2> /dev/null || true
fi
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
