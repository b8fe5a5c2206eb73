#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The SDL build as a player meets it, on a virtual X server with and without a
# window manager: what the screen shows (read back from the X server's root
# window and compared with the headless build's picture of the same moment),
# what the program prints and how it ends.
#
#   sdl_test.sh PROGRAM full-screen WxH bare|openbox SCALE X Y
#   sdl_test.sh PROGRAM full-screen-fit WxH bare|openbox W H X Y [whole]
#   sdl_test.sh PROGRAM window WxH bare|openbox WANTED SCALE
#   sdl_test.sh PROGRAM toggle bare|openbox
#   sdl_test.sh PROGRAM no-display unset|dead|asked
#   sdl_test.sh PROGRAM sound on|muted|sleeps
#   sdl_test.sh PROGRAM screenshot written|refused
#   sdl_test.sh PROGRAM error-box missing|damaged
#   sdl_test.sh PROGRAM links
#   sdl_test.sh PROGRAM icon ICON.png
#   sdl_test.sh PROGRAM settings toggle|resize|damaged|unknown
#   sdl_test.sh PROGRAM log
#   sdl_test.sh PROGRAM record SCRIPT SEED [KEEP_DIR]
#   sdl_test.sh PROGRAM replay
#   sdl_test.sh PROGRAM viewer fast|paused
#   sdl_test.sh PROGRAM past-end
#   sdl_test.sh PROGRAM record-always
#
# Exits 77 (skipped) when a tool it needs is missing: Xvfb, xdotool, xprop,
# xwininfo and ImageMagick, and openbox for the cases under a window manager.
# Waits are for something to show, each with a generous limit; no case
# measures time.
set -euo pipefail

game=$1
kind=$2
shift 2

work=$(mktemp -d)
pids=()
# The game goes first, while its X server is still there to close on.
cleanup() {
    local i pid
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        pid=${pids[i]}
        kill "$pid" 2> /dev/null || continue
        for _ in $(seq 100); do
            kill -0 "$pid" 2> /dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2> /dev/null || true
        wait "$pid" 2> /dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    for f in out err; do
        [ -s "$work/$f" ] && { echo "-- game's std$f:"; cat "$work/$f"; }
    done
    exit 1
}

need() {
    local tool
    for tool in "$@"; do
        command -v "$tool" > /dev/null || { echo "skipped: needs $tool"; exit 77; }
    done
}

# The sound libraries find nothing to play on, whatever the machine has, so
# the no-device path is the one taken.
export ALSA_CONFIG_PATH=$work/alsa.conf PULSE_SERVER=unix:$work/no-pulse AUDIODEV=$work/no-dsp
export JACK_NO_START_SERVER=1 XDG_RUNTIME_DIR=$work/runtime
# The settings file is the game's own here, never the user's.
export XDG_CONFIG_HOME=$work/config
settings=$XDG_CONFIG_HOME/sirvetu/sirvetu.conf
: > "$ALSA_CONFIG_PATH"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER SDL_AUDIODRIVER SDL_RENDER_DRIVER
# Under the sanitizers: SDL, D-Bus and the sound libraries keep a little memory
# to the end of the program, with stacks that do not reach back into ours.
# Every access is still checked; the headless suites look for our leaks.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

width=0
height=0
start_x() {
    need Xvfb xdotool xprop xwininfo import convert identify
    width=${1%x*}
    height=${1#*x}
    # Without -noreset the server starts over each time its last client
    # leaves, and a client that comes meanwhile (the game after xprop, under
    # load) finds no display.
    Xvfb -displayfd 3 -noreset -screen 0 "${width}x${height}x24" -nolisten tcp 3> "$work/display" > /dev/null 2>&1 &
    pids+=($!)
    # The number is written whole, with its newline, once the server listens;
    # a loaded machine can take a while to get there.
    for _ in $(seq 600); do
        [ "$(wc -l < "$work/display")" -ge 1 ] && break
        sleep 0.1
    done
    [ "$(wc -l < "$work/display")" -ge 1 ] || fail "Xvfb did not start"
    DISPLAY=:$(head -n 1 "$work/display")
    export DISPLAY
    for _ in $(seq 600); do
        xprop -root > /dev/null 2>&1 && return
        sleep 0.1
    done
    fail "Xvfb at $DISPLAY does not answer"
}

start_wm() {
    need openbox
    openbox > "$work/openbox.log" 2>&1 &
    pids+=($!)
    # A loaded machine (the sanitizer suite beside it) can keep it a while.
    for _ in $(seq 600); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q 'window id' && return
        sleep 0.1
    done
    cat "$work/openbox.log" >&2
    fail "openbox did not start"
}

game_pid=
start_game() {
    "$game" --save-dir "$work/save" "$@" > "$work/out" 2> "$work/err" &
    game_pid=$!
    pids+=("$game_pid")
}

# Ends the game as the desktop would; closing the window is a normal end.
stop_game() {
    kill -TERM "$game_pid"
    for _ in $(seq 200); do
        kill -0 "$game_pid" 2> /dev/null || break
        sleep 0.1
    done
    kill -0 "$game_pid" 2> /dev/null && fail "the game did not end when told to"
    local code=0
    wait "$game_pid" || code=$?
    [ "$code" -eq 0 ] || fail "the game ended with $code"
}

# Run in $(...), so a failure is told on stderr and ends the script through set -e.
window_id() {
    local id
    # A loaded machine can keep the window a while; a game that ended will
    # never show one.
    for _ in $(seq 300); do
        id=$(xdotool search --onlyvisible --name '^Sirvetu( - .*)?$' 2> /dev/null | head -n 1 || true)
        [ -n "$id" ] && { echo "$id"; return; }
        kill -0 "$game_pid" 2> /dev/null || fail "the game ended before its window showed" >&2
        sleep 0.2
    done
    xwininfo -root -tree >&2 || true
    fail "no window showed" >&2
}

# The title as the game draws it, from the headless build.
reference=$work/title.png
make_reference() {
    printf 'wait 2000\nshot title.png\n' > "$work/title.txt"
    "$game" --headless --script "$work/title.txt" --shots "$work" --save-dir "$work/reference-save" ||
        fail "the headless title did not run"
}

# Corners just inside the picture, its centre, strokes of the big title.
points=("2,2" "637,2" "2,477" "637,477" "320,240" "320,130" "300,150" "160,300" "480,400")

colours() {
    local file=$1
    shift
    local format='' p
    for p in "$@"; do format+="%[hex:p{$p}] "; done
    convert "$file" -format "$format" info:
}

# Pixel (x, y) of the picture, shown at SCALE with its corner at (X, Y).
placed() {
    local scale=$1 left=$2 top=$3 p
    shift 3
    for p in "$@"; do
        echo "$((left + scale * ${p%,*} + scale / 2)),$((top + scale * ${p#*,} + scale / 2))"
    done
}

# The title shows on screen at SCALE with its corner at (X, Y), or inside
# window ID wherever the window manager put it ("in ID" for X and Y). Full
# screen, the rest of the screen is black.
expect_title_on_screen() {
    local scale=$1 left=$2 top=$3 full=${4:-}
    local want shown outside=() black=
    want=$(colours "$reference" "${points[@]}")
    if [ -n "$full" ]; then
        [ "$left" -gt 0 ] && outside+=("$((left / 2)),$((height / 2))") && black+="000000 "
        [ "$top" -gt 0 ] && outside+=("$((width / 2)),$((top / 2))") && black+="000000 "
    fi
    # The window shows before its first picture, the window manager may move
    # it, and the title fades in.
    for _ in $(seq 60); do
        if [ "$left" = in ]; then
            geometry "$top"
            mapfile -t at < <(placed "$scale" "$X" "$Y" "${points[@]}")
        else
            mapfile -t at < <(placed "$scale" "$left" "$top" "${points[@]}")
        fi
        import -window root "$work/root.png"
        shown=$(colours "$work/root.png" "${at[@]}" "${outside[@]}")
        [ "$shown" = "$want$black" ] && return
        sleep 0.5
    done
    fail "screen at ${at[*]} ${outside[*]}: $shown, wanted $want$black"
}

# The title fills the WxH rectangle at (X, Y), at whatever scale: each of
# its edges is the title's (its border is no black) and the screen beyond
# them is black, and sampled back to 640x480 it is the title but for the
# seams the smoothing blends (about 2 % of them at 1.5625).
expect_picture() {
    local w=$1 h=$2 left=$3 top=$4 differ='' edges=() want='' p
    local right=$((left + w - 1)) bottom=$((top + h - 1)) midx=$((left + w / 2)) midy=$((top + h / 2))
    edges=("$left,$midy" "$right,$midy" "$midx,$top" "$midx,$bottom")
    [ "$left" -gt 0 ] && edges+=("$((left - 1)),$midy" "$((right + 1)),$midy")
    [ "$top" -gt 0 ] && edges+=("$midx,$((top - 1))" "$midx,$((bottom + 1))")
    for _ in $(seq 60); do
        import -window root "$work/root.png"
        convert "$work/root.png" -crop "${w}x$h+$left+$top" +repage -sample '640x480!' "$work/back.png"
        differ=$(compare -metric AE "$work/back.png" "$reference" null: 2>&1 || true)
        local shown=() n=0 ok=1
        read -r -a shown <<< "$(colours "$work/root.png" "${edges[@]}")"
        for p in "${shown[@]}"; do
            if [ $n -lt 4 ]; then [ "$p" != 000000 ] || ok=0; else [ "$p" = 000000 ] || ok=0; fi
            n=$((n + 1))
        done
        [ "$ok" = 1 ] && [ "${differ%% *}" -lt 15360 ] 2> /dev/null && return
        sleep 0.5
    done
    fail "the ${w}x$h picture at $left,$top: edges ${shown[*]} at ${edges[*]}; $differ pixels differ from the title"
}

# The window's inside, in root window pixels.
geometry() {
    local info
    info=$(xwininfo -id "$1")
    X=$(awk '/Absolute upper-left X/ { print $NF }' <<< "$info")
    Y=$(awk '/Absolute upper-left Y/ { print $NF }' <<< "$info")
    WIDTH=$(awk '/Width:/ { print $NF }' <<< "$info")
    HEIGHT=$(awk '/Height:/ { print $NF }' <<< "$info")
}

# Waits for a line in FILE, or for one matching PATTERN.
wait_for_line() {
    local file=$1 pattern=${2:-.}
    for _ in $(seq 300); do
        grep -q -- "$pattern" "$file" 2>/dev/null && return
        sleep 0.1
    done
    fail "nothing written to $file${2:+ that matches $pattern}: $(tail -n 3 "$file" 2> /dev/null)"
}

# The run log's line for the welcome of the month's menu.
welcome='status 45 410 14 "Tere tulemast !"'

# Presses Space, half a second apart, until the run log LOG shows the
# welcome: the title and the intro each take one.
space_to_welcome() {
    local log=$1
    for _ in $(seq 120); do
        grep -qF -- "$welcome" "$log" && return
        xdotool key space
        sleep 0.5
    done
    fail "no welcome in the log: $(tail -n 5 "$log")"
}

expect_file() {
    local file=$1 want=$2
    [ "$(cat "$file")" = "$want" ] || fail "$(basename "$file") is not: $want"
}

case $kind in
    full-screen)
        # The default start covers the screen, the picture whole-pixel scaled
        # and centred, with or without a window manager.
        start_x "$1"
        [ "$2" = openbox ] && start_wm
        make_reference
        start_game --mute
        window_id > /dev/null
        expect_title_on_screen "$3" "$4" "$5" full
        stop_game
        expect_file "$work/err" ""
        ;;
    full-screen-fit)
        # Where no whole step nearly fills the screen, the picture fills it
        # smoothly, 4:3 kept; with scale = whole in the settings, the largest
        # whole step as ever.
        start_x "$1"
        [ "$2" = openbox ] && start_wm
        make_reference
        if [ "${7:-}" = whole ]; then
            mkdir -p "$(dirname "$settings")"
            echo "scale = whole" > "$settings"
        fi
        start_game --mute
        window_id > /dev/null
        expect_picture "$3" "$4" "$5" "$6"
        stop_game
        expect_file "$work/err" ""
        ;;
    window)
        # A window, frame and all, fits the usable screen: a scale that does
        # not is lowered, and stderr says so.
        start_x "$1"
        [ "$2" = openbox ] && start_wm
        make_reference
        wanted=$3
        scale=$4
        start_game --mute --window --scale "$wanted"
        id=$(window_id)
        # Once the picture shows at that scale, the window has settled.
        expect_title_on_screen "$scale" in "$id"
        geometry "$id"
        [ "$WIDTH"x"$HEIGHT" = "$((640 * scale))x$((480 * scale))" ] ||
            fail "window ${WIDTH}x$HEIGHT, wanted scale $scale"
        frame=$(xprop -id "$id" _NET_FRAME_EXTENTS 2> /dev/null | grep -oE '[0-9]+, [0-9]+, [0-9]+, [0-9]+' || true)
        IFS=', ' read -r fl fr ft fb <<< "${frame:-0, 0, 0, 0}"
        if [ $((X - fl)) -lt 0 ] || [ $((Y - ft)) -lt 0 ] || [ $((X + WIDTH + fr)) -gt "$width" ] ||
            [ $((Y + HEIGHT + fb)) -gt "$height" ]; then
            fail "window at $X,$Y ${WIDTH}x$HEIGHT with frame $frame leaves the ${width}x$height screen"
        fi
        # Without a window manager the game waits a while for borders that
        # never come before it says which scale it took.
        [ "$scale" -lt "$wanted" ] && wait_for_line "$work/err"
        stop_game
        [ -e "$settings" ] && fail "settings written though the player changed nothing: $(cat "$settings")"
        if [ "$scale" -lt "$wanted" ]; then
            expect_file "$work/err" \
                "sirvetu: a window at --scale $wanted does not fit the screen; using --scale $scale"
        else
            expect_file "$work/err" ""
        fi
        ;;
    toggle)
        # Alt+Enter into full screen covers the screen here too, and back
        # out gives the window it was.
        start_x 1280x960
        [ "$1" = openbox ] && start_wm
        make_reference
        start_game --mute --window --scale 1
        id=$(window_id)
        expect_title_on_screen 1 in "$id"
        geometry "$id"
        [ "$WIDTH"x"$HEIGHT" = 640x480 ] || fail "window ${WIDTH}x$HEIGHT, wanted 640x480"
        xdotool key alt+Return
        expect_title_on_screen 2 0 0 full
        xdotool key alt+Return
        expect_title_on_screen 1 in "$id"
        geometry "$id"
        [ "$WIDTH"x"$HEIGHT" = 640x480 ] || fail "window ${WIDTH}x$HEIGHT after full screen, wanted 640x480"
        # The settings follow the window to its last mode, whatever sizes
        # the window went through meanwhile.
        wait_for_line "$settings" "^fullscreen = false$"
        stop_game
        grep -qx "scale = 1" "$settings" || fail "settings: $(cat "$settings")"
        expect_file "$work/err" ""
        ;;
    no-display)
        # Nowhere to show the game: one line and exit 1, unless the user
        # named SDL's invisible driver. A wrong end comes within milliseconds;
        # a game that rightly goes on is stopped after a while. Without a
        # runtime folder, as under cron or in a container, Wayland's library
        # has its own say on stderr.
        unset XDG_RUNTIME_DIR
        line=
        limit=20
        case $1 in
            unset)
                unset DISPLAY
                line="sirvetu: no display: DISPLAY is not set; use --headless for scripted runs"
                ;;
            dead)
                for n in $(shuf -i 900-999); do
                    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
                done
                export DISPLAY=:$n
                line="sirvetu: no display: cannot open DISPLAY :$n; use --headless for scripted runs"
                ;;
            asked)
                unset DISPLAY
                export SDL_VIDEODRIVER=dummy
                limit=5
                ;;
        esac
        code=0
        timeout "$limit" "$game" --mute --save-dir "$work/save" > "$work/out" 2> "$work/err" || code=$?
        if [ -n "$line" ]; then
            [ "$code" -eq 1 ] || fail "exit $code, wanted 1"
            expect_file "$work/err" "$line"
        else
            # Still running when the time was up, and silent.
            [ "$code" -eq 124 ] || fail "exit $code, wanted to be still running"
            expect_file "$work/err" ""
        fi
        expect_file "$work/out" ""
        ;;
    sound)
        if [ "$1" = sleeps ]; then
            # In silence the sound device closes, and SDL's audio thread that
            # wakes for every block goes with it; the next tone opens it
            # again and is heard. SDL's disk driver makes its file anew at
            # each opening.
            start_x 640x480
            export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/sound.raw
            log=$work/run.log
            start_game --window --log "$log"
            window_id > /dev/null
            space_to_welcome "$log"
            for _ in $(seq 600); do
                grep -qs '^SDLAudio' /proc/"$game_pid"/task/*/comm || break
                sleep 0.1
            done
            grep -qs '^SDLAudio' /proc/"$game_pid"/task/*/comm && fail "the sound device stays open in silence"
            rm -f "$SDL_DISKAUDIOFILE"
            clicks=$(grep -c ' tone-on 100$' "$log" || true)
            # Choosing a menu item clicks.
            xdotool key Return
            for _ in $(seq 300); do
                [ "$(grep -c ' tone-on 100$' "$log" || true)" -gt "$clicks" ] && break
                sleep 0.1
            done
            [ "$(grep -c ' tone-on 100$' "$log" || true)" -gt "$clicks" ] || fail "no click in the log"
            # The samples of the square wave's high half; grep reads them all,
            # so that od never writes into a closed pipe.
            heard() { od -An -v -td2 "$SDL_DISKAUDIOFILE" 2> /dev/null | grep -cw 5000 > /dev/null; }
            for _ in $(seq 300); do
                heard && break
                sleep 0.1
            done
            heard || fail "the click after the silence was not played"
            stop_game
            expect_file "$work/err" ""
        else
            # No sound device: one line instead of the sound libraries' own;
            # --mute: not even that.
            start_x 640x480
            make_reference
            if [ "$1" = on ]; then
                start_game
                wait_for_line "$work/err"
            else
                start_game --mute
            fi
            window_id > /dev/null
            expect_title_on_screen 1 0 0
            stop_game
            if [ "$1" = on ]; then
                expect_file "$work/err" "sirvetu: no sound device, playing silently"
            else
                expect_file "$work/err" ""
            fi
            expect_file "$work/out" ""
        fi
        ;;
    icon)
        # The window carries the desktop icon, pixel for pixel, in full
        # screen too: the window switcher shows it there.
        start_x 640x480
        # The icon property: its width and height, then ARGB a pixel.
        want=$({
            identify -format '%w\n%h\n' "$1"
            convert "$1" -depth 8 rgba:- | od -An -v -tu1 | awk '{
                for (i = 1; i <= NF; i++) {
                    v[n % 4] = $i
                    if (++n % 4 == 0) printf "%.0f\n", v[3] * 16777216 + v[0] * 65536 + v[1] * 256 + v[2]
                }
            }'
        })
        [ "$(head -n 1 <<< "$want")" = 64 ] || fail "$1 is not the 64 px icon"
        for mode in --window ""; do
            start_game --mute $mode
            id=$(window_id)
            shown=$(xprop -id "$id" -notype -f _NET_WM_ICON 32c '=$0+\n' _NET_WM_ICON |
                sed -n 's/^_NET_WM_ICON=//p' | tr ',' '\n' | tr -d ' ')
            [ "$shown" = "$want" ] || fail "the ${mode:-full-screen} window's icon is not $1: $(head -c 80 <<< "$shown")"
            stop_game
        done
        expect_file "$work/err" ""
        ;;
    screenshot)
        # F12 names the picture it wrote, or says why it could not.
        start_x 640x480
        make_reference
        if [ "$1" = written ]; then
            save=$work/save
        else
            : > "$work/not-a-folder"
            save=$work/not-a-folder/save
        fi
        start_game --mute --save-dir "$save" --log "$work/run.log"
        window_id > /dev/null
        expect_title_on_screen 1 0 0
        xdotool key F12
        if [ "$1" = written ]; then
            wait_for_line "$work/err"
            path=$(sed -n 's/^sirvetu: screenshot kept in //p' "$work/err")
            case $path in "$save"/sirvetu-*.png) ;; *) fail "stderr names no picture: $(cat "$work/err")" ;; esac
            [ "$(identify -format %wx%h "$path")" = 640x480 ] || fail "$path is not a 640x480 picture"
            [ "$(colours "$path" "${points[@]}")" = "$(colours "$reference" "${points[@]}")" ] ||
                fail "$path does not show the title"
            # The word on the status line is drawn over the shown screen.
            wait_for_line "$work/run.log" 'text 45 410 14 4 0 "Pilt on salvestatud !"$'
            stop_game
            [ "$(wc -l < "$work/err")" -eq 1 ] || fail "more than the picture's line: $(cat "$work/err")"
            expect_file "$work/out" ""
        else
            wait_for_line "$work/err" "screenshot"
            stop_game
            # The first start has already said that the save folder cannot be made.
            grep -v "the saved-game file could not be made" "$work/err" > "$work/shot-err" || true
            grep -qE "^sirvetu: screenshot not written to $save/sirvetu-[0-9-]+\.png: Not a directory\$" \
                "$work/shot-err" || fail "no line saying the screenshot failed"
            [ "$(wc -l < "$work/shot-err")" -eq 1 ] || fail "more than one line on stderr about the picture"
            expect_file "$work/out" ""
        fi
        ;;
    error-box)
        # Started with nowhere to print, as from the desktop: what the game
        # says as it ends on an error shows in a message box as well, and
        # closing the box ends the program with its exit code.
        start_x 1024x768
        case $1 in
            missing)
                want=0
                start_game --mute --data "$work/no-data"
                ;;
            damaged)
                want=1
                mkdir "$work/data"
                cp "$(dirname "$game")"/data/* "$work/data/"
                head -c 100 "$(dirname "$game")/data/GOTH.CHR" > "$work/data/GOTH.CHR"
                start_game --mute --data "$work/data"
                ;;
        esac
        box=
        for _ in $(seq 300); do
            box=$(xwininfo -root -tree | awk '/"Sirvetu": \(\)/ { print $1; exit }')
            [ -n "$box" ] && xprop -id "$box" _NET_WM_WINDOW_TYPE | grep -q DIALOG && break
            box=
            kill -0 "$game_pid" 2> /dev/null || fail "the game ended with no message box"
            sleep 0.1
        done
        [ -n "$box" ] || fail "no message box showed"
        # The box holds a line for each of what was said, at least.
        geometry "$box"
        lines=$(cat "$work/out" "$work/err" | wc -l)
        [ "$lines" -ge 1 ] && [ "$HEIGHT" -gt $((lines * 10)) ] ||
            fail "a box ${WIDTH}x$HEIGHT for $lines lines: $(cat "$work/out" "$work/err")"
        if [ "$1" = missing ]; then
            [ "$(grep -c '^Puudub fail ' "$work/out")" -eq 15 ] || fail "not every missing file named: $(cat "$work/out")"
        else
            grep -q '^sirvetu: .*GOTH.CHR' "$work/err" || fail "the damaged file is not named: $(cat "$work/err")"
        fi
        kill -0 "$game_pid" 2> /dev/null || fail "the program ended before its box was closed"
        xdotool windowfocus "$box"
        xdotool key Return
        code=0
        for _ in $(seq 300); do
            kill -0 "$game_pid" 2> /dev/null || break
            sleep 0.1
        done
        wait "$game_pid" || code=$?
        [ "$code" -eq "$want" ] || fail "exit $code once the box was closed, wanted $want"
        ;;
    links)
        # Links under the names the game writes itself, to a text of the
        # player's and to files of root's alone: after Alt+Enter, a month's
        # end, a save and the window closed, each target is as it was and no
        # line read any of it out.
        start_x 1280x960
        mkdir -p "$work/home" "$work/root-only" "${settings%/*}" "$work/save"
        chmod 700 "$work/root-only"
        targets=("$work/home/notes.txt" "$work/root-only/autosave" "$work/root-only/slots")
        for t in "${targets[@]}"; do
            for i in $(seq 60); do echo "SECRET-TOKEN-4711 = $i"; done > "$t"
            cp "$t" "$t.before"
        done
        ln -s "${targets[0]}" "$settings"
        ln -s "${targets[1]}" "$work/save/autosave.vrk"
        ln -s "${targets[2]}" "$work/save/SEISUD.VRK"
        log=$work/run.log
        start_game --mute --window --scale 1 --log "$log"
        window_id > /dev/null
        for _ in $(seq 120); do
            grep -q 'text 583 150 14 1 1 "Ülekanne"$' "$log" && break
            xdotool key space
            sleep 0.5
        done
        grep -q 'text 583 150 14 1 1 "Ülekanne"$' "$log" || fail "the main menu never showed"
        xdotool key alt+Return
        for _ in $(seq 300); do
            [ -L "$settings" ] || break
            sleep 0.1
        done
        # "Pass", then "Valikud", "Salvestamine".
        xdotool key Down Down Down Down Return
        wait_for_line "$log" ' month-end 1205 1$'
        wait_for_line "$log" 'text 580 340 1 1 1 "veebruar"$'
        xdotool key Down Down Down Down Down Return
        wait_for_line "$log" 'text 583 150 14 1 1 "Uus mäng"$'
        xdotool key Down Down Return
        wait_for_line "$log" 'message "Fail on vigane !"$'
        stop_game
        for t in "${targets[@]}"; do cmp -s "$t" "$t.before" || fail "$t was written"; done
        grep -q SECRET "$work/err" && fail "a line reads out a link's target: $(cat "$work/err")"
        grep -qx 'fullscreen = true' "$settings" && [ ! -L "$settings" ] || fail "no settings of the game's own"
        [ ! -L "$work/save/autosave.vrk" ] && [ "$(stat -c %s "$work/save/autosave.vrk")" -eq 198 ] ||
            fail "no autosave of the game's own"
        [ -L "$work/save/SEISUD.VRK" ] || fail "the saved games' link is gone"
        grep -qF "sirvetu: settings $settings: is a link to a file that is no settings file; not used" "$work/err" ||
            fail "the settings' link is not named: $(cat "$work/err")"
        grep -qxF "$work/save/SEISUD.VRK: is a link to a file that is no saved-game file" "$work/err" ||
            fail "the refused save is not named: $(cat "$work/err")"
        ;;
    settings)
        case $1 in
            toggle)
                # Alt+Enter from full screen to a window at scale 2 is kept:
                # the next start, on a screen where 3 would fit, opens that
                # window again, and --fullscreen still wins over it.
                start_x 1280x960
                make_reference
                start_game --mute
                window_id > /dev/null
                expect_title_on_screen 2 0 0 full
                xdotool key alt+Return
                id=$(window_id)
                expect_title_on_screen 2 in "$id"
                wait_for_line "$settings" "^scale = 2$"
                stop_game
                grep -qx "fullscreen = false" "$settings" || fail "settings: $(cat "$settings")"
                grep -qx "mute = false" "$settings" || fail "the command line's --mute was kept: $(cat "$settings")"
                kept=$(cat "$settings")
                start_x 1920x1440
                start_game --mute
                id=$(window_id)
                expect_title_on_screen 2 in "$id"
                geometry "$id"
                [ "$WIDTH"x"$HEIGHT" = 1280x960 ] || fail "window ${WIDTH}x$HEIGHT, wanted scale 2"
                stop_game
                start_game --mute --fullscreen
                window_id > /dev/null
                expect_title_on_screen 3 0 0 full
                stop_game
                [ "$(cat "$settings")" = "$kept" ] || fail "a start changed the settings: $(cat "$settings")"
                ;;
            resize)
                # A window the player makes larger keeps its new whole scale.
                start_x 1920x1440
                make_reference
                start_game --mute --window --scale 1
                id=$(window_id)
                expect_title_on_screen 1 in "$id"
                # While the window settles its size is the game's, and a
                # resize then is undone; the player tries again.
                for _ in $(seq 60); do
                    xdotool windowsize "$id" 1300 1000
                    grep -qx "scale = 2" "$settings" 2> /dev/null && break
                    sleep 0.5
                done
                wait_for_line "$settings" "^scale = 2$"
                stop_game
                grep -qx "fullscreen = false" "$settings" || fail "settings: $(cat "$settings")"
                start_game --mute
                id=$(window_id)
                expect_title_on_screen 2 in "$id"
                stop_game
                ;;
            damaged)
                # One line says what is wrong with the file, and the game
                # starts as if it were not there.
                start_x 1280x960
                make_reference
                mkdir -p "${settings%/*}"
                printf 'fullscreen = false\nscale = 1\n[zoom]\n' > "$settings"
                start_game --mute
                window_id > /dev/null
                expect_title_on_screen 2 0 0 full
                stop_game
                expect_file "$work/err" "sirvetu: settings $settings: line 3: not key = value; not used"
                ;;
            unknown)
                # A key of a newer version is named once and kept: the rest
                # of the file opens the window, and Alt+Enter there and back
                # writes the file twice without losing it.
                start_x 1280x960
                make_reference
                mkdir -p "${settings%/*}"
                printf '# mine\nfullscreen = false\nzoom = 2\nscale = 1\n' > "$settings"
                start_game --mute
                id=$(window_id)
                expect_title_on_screen 1 in "$id"
                xdotool key alt+Return
                expect_title_on_screen 2 0 0 full
                wait_for_line "$settings" "^fullscreen = true$"
                [ "$(cat "$settings")" = "$(printf '# mine\nfullscreen = true\nzoom = 2\nscale = 1')" ] ||
                    fail "settings after full screen: $(cat "$settings")"
                xdotool key alt+Return
                expect_title_on_screen 1 in "$id"
                wait_for_line "$settings" "^fullscreen = false$"
                stop_game
                [ "$(cat "$settings")" = "$(printf '# mine\nfullscreen = false\nzoom = 2\nscale = 1')" ] ||
                    fail "settings after the window again: $(cat "$settings")"
                expect_file "$work/err" "sirvetu: settings $settings: line 3: unknown key \"zoom\", kept as it is"
                ;;
        esac
        ;;
    log)
        # --log on the host's clock: the welcome of the main screen comes
        # after two Spaces half a second apart (the title's and the intro's),
        # and the file is whole, in time order, once the window is closed.
        start_x 640x480
        log=$work/run.log
        start_game --mute --log "$log"
        window_id > /dev/null
        space_to_welcome "$log"
        stop_game
        [ "$(tail -c 1 "$log" | od -An -c | tr -d ' ')" = '\n' ] || fail "the log's last line is cut off"
        bad=$(grep -vnE '^[0-9]+ (text -?[0-9]+ -?[0-9]+ [0-9]+ [0-9]+ [0-2] "|status -?[0-9]+ -?[0-9]+ [0-9]+ "|message "|tone-on [0-9]+$|tone-off [0-9]+ [0-9]+$|clear-device$|wipe-screen$|window-open( -?[0-9]+){4}$|window-close( -?[0-9]+){2}$|month-end [0-9]+ [0-9]+$)' "$log" | head -n 3 || true)
        [ -z "$bad" ] || fail "lines not in the log's format: $bad"
        awk 'NR > 1 && $1 < last { print NR; exit 1 } { last = $1 }' "$log" > /dev/null ||
            fail "the log's time runs back"
        at=$(grep -F -- "$welcome" "$log" | head -n 1 | cut -d ' ' -f 1)
        [ "$at" -ge 500 ] || fail "the welcome at $at ms, before the second Space could come"
        grep -q ' wipe-screen$' "$log" || fail "no screen wipe in the log"
        expect_file "$work/err" ""
        ;;
    record)
        # A year played with keys and clicks and recorded on the SDL build,
        # from the autosave that SCRIPT (seed SEED) leaves headless, replays
        # headless to the same campaign and the same screen at each mark
        # (Shift+F12) and at its end. KEEP_DIR, when given, gets the
        # recording and its marks: how tests/e2e/replays/ is recorded anew.
        # The driver goes by the run log: each input waits for what the game
        # showed before it, so the battles may end as they will and a loaded
        # machine only takes longer.
        start_x 640x480
        "$game" --headless --script "$1" --seed "$2" --save-dir "$work/start" --shots "$work" > /dev/null ||
            fail "the headless start did not run"
        cp -r "$work/start" "$work/save"
        mkdir "$work/sdl" "$work/replayed"
        log=$work/run.log
        start_game --mute --continue --record "$work/session.rpl" --shots "$work/sdl" --log "$log"
        window_id > /dev/null
        # The number of the first line after line FROM that matches PATTERN,
        # once there is one.
        seen=0
        wait_log() {
            local from=$1 pattern=$2 n
            for _ in $(seq 3000); do
                n=$(tail -n +"$((from + 1))" "$log" | grep -nE -m 1 -- "$pattern" | cut -d: -f1 || true)
                [ -n "$n" ] && { seen=$((from + n)); return; }
                kill -0 "$game_pid" 2> /dev/null || fail "the game ended while waiting for $pattern"
                sleep 0.1
            done
            fail "the log never showed $pattern: $(tail -n 3 "$log")"
        }
        # The main menu waits at a month's start with its first item lit.
        menu='text 583 150 14 1 1 "Ülekanne"$'
        battle='text 270 145 15 3 1 "Välilahing"$'
        siege='text 320 125 [0-9]+ 3 1 "Linnuse Piiramine"$'
        click() {
            xdotool mousemove "$1" "$2"
            sleep 0.1
            xdotool mousedown 1
            sleep 0.15
            xdotool mouseup 1
        }
        # From the month's end after line FROM to the next month's menu. A
        # siege of the Order's waits for orders: Esc hands them to the computer.
        next_month() {
            local at
            wait_log "$1" ' month-end [0-9]+ [0-9]+$'
            at=$seen
            for _ in $(seq 100); do
                wait_log "$at" "($menu|$siege)"
                at=$seen
                sed -n "${at}p" "$log" | grep -qE -- "$menu" && return
                xdotool key Escape
            done
            fail "no month's menu came after line $1"
        }
        space_to_welcome "$log"
        wait_log 0 "$menu"
        # March 1208: "Pass" by the keys. The Order's first attack is a field
        # battle for Ugandi, steered by keys, a click and a held button.
        at=$seen
        xdotool key Down Down Down Down Return
        wait_log "$at" "($battle|$menu)"
        sed -n "${seen}p" "$log" | grep -qE -- "$battle" || fail "no field battle came: $(tail -n 3 "$log")"
        xdotool key shift+F12
        wait_for_line "$work/sdl/mark-1.hash"
        xdotool key Down
        sleep 0.5
        xdotool key Up
        click 270 275
        xdotool mousemove 270 255 mousedown 1
        sleep 1
        xdotool mouseup 1
        next_month "$at"
        # April: 20 men of Sakala join the army, then "Pass" by a click, and
        # so on to the next March.
        at=$seen
        xdotool key Return
        wait_log "$at" ' window-open '
        xdotool key $(printf 'Right %.0s' $(seq 20)) Down Down Down Return
        wait_log "$seen" ' window-close '
        wait_log "$seen" 'text 583 150 14 1 1 "Ülekanne"$'
        click 583 232
        next_month "$at"
        for _ in $(seq 10); do
            click 583 232
            next_month "$seen"
        done
        xdotool key shift+F12
        wait_for_line "$work/sdl/mark-2.hash"
        sleep 0.5
        import -window root "$work/last.png"
        stop_game
        grep -qE '^end [0-9]+ stop [0-9]+ [0-9a-f]{16} [0-9a-f]{16}$' "$work/session.rpl" ||
            fail "the recording has no end: $(tail -n 2 "$work/session.rpl")"
        [ "$(grep -c ' month-end ' "$log")" -eq 12 ] || fail "not twelve months' ends: $(grep ' month-end ' "$log")"
        [ -n "${3:-}" ] && cp "$work/session.rpl" "$work"/sdl/mark-*.json "$work"/sdl/mark-*.hash "$3/"

        # The autosave it began on is inside it.
        mkdir "$work/replay-save"
        "$game" --headless --replay "$work/session.rpl" --shots "$work/replayed" --save-dir "$work/replay-save" \
            > "$work/replay-out" 2>&1 || fail "the replay failed: $(cat "$work/replay-out")"
        [ -z "$(ls -A "$work/replay-save")" ] || fail "the replay wrote into its --save-dir: $(ls -A "$work/replay-save")"
        for mark in mark-1 mark-2; do
            for ext in json hash; do
                cmp -s "$work/sdl/$mark.$ext" "$work/replayed/$mark.$ext" ||
                    fail "$mark.$ext differs: $(head -c 300 "$work/sdl/$mark.$ext") / $(head -c 300 "$work/replayed/$mark.$ext")"
            done
        done
        cmp -s "$work/sdl/mark-2.json" "$work/replayed/final.json" || fail "the replay did not end as the session"
        [ "$(convert "$work/replayed/mark-1.png" -format '%[hex:p{152,230}]' info:)" = 00AAAA ] ||
            fail "mark 1 shows no field battle"
        # The last screen the window showed, cursor and all.
        differ=$(compare -metric AE "$work/last.png" "$work/replayed/final.png" null: 2>&1 || true)
        [ "$differ" = 0 ] || fail "the window's last screen and the replay's differ in $differ pixels"
        ;;
    replay)
        # A session recorded headless plays in the window at its own pace,
        # ends on the screen the headless replay ends on, says so, and play
        # goes on with the player's keys.
        start_x 640x480
        printf 'key Space\nwait 1000\nkey Space\nwait 1000\nkey Enter\nkey Right 30\nkey Down 3\nkey Enter\nkey Down 4\nkey Enter\nwait 500\n' \
            > "$work/session.txt"
        "$game" --headless --script "$work/session.txt" --seed 5 --save-dir "$work/recorded" \
            --record "$work/session.rpl" > /dev/null || fail "the headless session did not run"
        "$game" --headless --replay "$work/session.rpl" --save-dir "$work/replayed" --shots "$work" > /dev/null ||
            fail "the headless replay did not run"
        # The host's pointer where the recording's stayed, at (0, 0): after
        # the end the cursor is the host's again.
        xdotool mousemove 0 0
        start_game --mute --replay "$work/session.rpl"
        window_id > /dev/null
        wait_for_line "$work/err" "the replay has ended; play goes on"
        sleep 0.5
        import -window root "$work/root.png"
        differ=$(compare -metric AE "$work/root.png" "$work/final.png" null: 2>&1 || true)
        [ "$differ" = 0 ] || fail "the window's screen at the replay's end and the headless one differ in $differ pixels"
        xdotool key Down
        sleep 1
        import -window root "$work/live.png"
        differ=$(compare -metric AE "$work/live.png" "$work/final.png" null: 2>&1 || true)
        [ "$differ" != 0 ] || fail "a key after the replay changed nothing"
        stop_game
        ;;
    viewer)
        # A minute of play recorded headless, then watched in the window:
        # "fast" at --replay-speed 8 to its end, in an eighth of its time and
        # to the same campaign; "paused" at its own pace, held by Space
        # without a poll, taken over by Enter and recorded on live.
        start_x 640x480
        printf 'key Space\nwait 1000\nkey Space\nwait 1000\nkey Enter\nkey Right 30\nkey Down 3\nkey Enter\nwait 20000\nkey Down 4\nkey Enter\nwait 20000\nkey Down 4\nkey Enter\nwait 15000\n' \
            > "$work/minute.txt"
        "$game" --headless --script "$work/minute.txt" --seed 5 --save-dir "$work/recorded" \
            --record "$work/minute.rpl" > /dev/null || fail "the headless session did not run"
        length=$(sed -n 's/^end [0-9]* stop \([0-9]*\) .*/\1/p' "$work/minute.rpl")
        [ "$length" -ge 55000 ] || fail "the recording is $length ms long, not a minute"
        mkdir "$work/headless"
        "$game" --headless --replay "$work/minute.rpl" --shots "$work/headless" > /dev/null ||
            fail "the headless replay did not run"
        log=$work/replay.log
        title() { xprop -id "$1" _NET_WM_NAME | sed -n 's/.* = "\(.*\)"$/\1/p'; }
        wait_for_title() {
            for _ in $(seq 300); do
                [[ "$(title "$1")" == $2 ]] && return
                sleep 0.1
            done
            fail "the title is '$(title "$1")', not $2"
        }
        if [ "$1" = fast ]; then
            mkdir "$work/window"
            start_game --mute --replay "$work/minute.rpl" --replay-speed 8 --shots "$work/window" --log "$log"
            id=$(window_id)
            wait_for_title "$id" 'Sirvetu - Kordus *:* / 0:5*, 8x'
            wait_for_line "$work/err" "the replay has ended; play goes on"
            # The game's own clock, from its start: a loaded machine slows
            # the drawing, not the waits, which are an eighth of a minute.
            ended=$(sed -n 's/^\([0-9]*\) replay-live .*/\1/p' "$log")
            [ "$ended" -lt 12000 ] || fail "the replay at 8x ended after $ended ms"
            wait_for_title "$id" 'Sirvetu'
            cmp -s "$work/headless/final.json" "$work/window/final.json" ||
                fail "the window's replay ended otherwise: $(head -c 300 "$work/window/final.json")"
            stop_game
        else
            # A mark put in by hand at the last Enter, for N to run to.
            marked=$(grep ' k 13 ' "$work/minute.rpl" | tail -n 1 | cut -d ' ' -f 1)
            sed -i "/^$marked k 13 /a $marked mark by-hand" "$work/minute.rpl"
            sed -i 's/^sum .*/sum edited/' "$work/minute.rpl"
            start_game --mute --replay "$work/minute.rpl" --log "$log" --record "$work/again.rpl"
            id=$(window_id)
            wait_for_title "$id" 'Sirvetu - Kordus *'
            xdotool key space
            wait_for_line "$log" ' replay-pause '
            wait_for_title "$id" 'Sirvetu - Kordus *, paus'
            import -window root "$work/paused.png"
            sleep 2
            import -window root "$work/still.png"
            xdotool key space
            wait_for_line "$log" ' replay-resume '
            paused=$(sed -n 's/^[0-9]* replay-pause \([0-9]*\)$/\1/p' "$log")
            resumed=$(sed -n 's/^[0-9]* replay-resume \([0-9]*\)$/\1/p' "$log")
            [ "$paused" = "$resumed" ] || fail "polls went on in the pause: $paused, then $resumed"
            differ=$(compare -metric AE "$work/paused.png" "$work/still.png" null: 2>&1 || true)
            [ "$differ" = 0 ] || fail "the paused screen changed in $differ pixels"
            xdotool key plus
            wait_for_line "$log" ' replay-speed 2$'
            wait_for_title "$id" 'Sirvetu - Kordus *, 2x'
            xdotool key n
            wait_for_line "$log" " replay-pause $marked$"
            wait_for_title "$id" 'Sirvetu - Kordus *, paus'
            xdotool key Return
            wait_for_line "$work/err" "taken over at poll [0-9]*; play goes on"
            wait_for_title "$id" 'Sirvetu'
            # Live: the options, and back.
            xdotool key Up
            sleep 0.3
            xdotool key Return
            sleep 0.5
            xdotool key Escape
            sleep 0.5
            stop_game
            mkdir "$work/again"
            "$game" --headless --replay "$work/again.rpl" --shots "$work/again" > "$work/again.out" 2>&1 ||
                fail "the recording taken over does not replay: $(cat "$work/again.out")"
            taken=$(sed -n 's/.*taken over at poll \([0-9]*\);.*/\1/p' "$work/err")
            last=$(sed -n 's/^end \([0-9]*\) .*/\1/p' "$work/again.rpl")
            [ "$last" -gt "$taken" ] || fail "the recording ends at poll $last, before the take-over at $taken"
        fi
        ;;
    past-end)
        # A recording of leaving the game whose last Enter was lost: the game
        # waits on in the question, and the window gives it to the player.
        start_x 640x480
        printf 'key Space\nwait 1000\nkey Space\nwait 1000\nkey Down 5\nkey Enter\nkey Down 4\nkey Enter\nkey Left\nkey Enter\n' \
            > "$work/leave.txt"
        "$game" --headless --script "$work/leave.txt" --seed 5 --save-dir "$work/recorded" \
            --record "$work/leave.rpl" > /dev/null || fail "the headless session did not run"
        last=$(grep -n ' k 13 ' "$work/leave.rpl" | tail -n 1 | cut -d: -f1)
        sed -i "${last}s/ k 13 / k 32 /; s/^sum .*/sum edited/" "$work/leave.rpl"
        start_game --mute --replay "$work/leave.rpl" --replay-speed max
        window_id > /dev/null
        wait_for_line "$work/err" "went on past the recorded end"
        import -window root "$work/question.png"
        # Esc takes the question away.
        xdotool key Escape
        sleep 1
        import -window root "$work/live.png"
        differ=$(compare -metric AE "$work/question.png" "$work/live.png" null: 2>&1 || true)
        [ "$differ" != 0 ] || fail "a key after the replay changed nothing"
        stop_game
        ;;
    record-always)
        # record = always: each of three games leaves a recording beside the
        # saves, and each replays.
        start_x 640x480
        mkdir -p "$(dirname "$settings")"
        printf 'fullscreen = true\nrecord = always\n' > "$settings"
        for game_number in 1 2 3; do
            start_game --mute
            window_id > /dev/null
            sleep 0.5
            for _ in $(seq "$game_number"); do
                xdotool key space
                sleep 0.3
            done
            stop_game
        done
        count=$(find "$work/save/recordings" -name 'sirvetu-*.rpl' | wc -l)
        [ "$count" -eq 3 ] || fail "$count recordings: $(ls "$work/save/recordings")"
        for recording in "$work"/save/recordings/*.rpl; do
            "$game" --headless --replay "$recording" --shots "$work" > "$work/replay-out" 2>&1 ||
                fail "$(basename "$recording") does not replay: $(cat "$work/replay-out")"
        done
        grep -q 'record = always' "$settings" || fail "the settings lost record = always"
        ;;
    *)
        echo "unknown case $kind"
        exit 2
        ;;
esac
echo "ok"
