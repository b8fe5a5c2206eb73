#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build under Debian's 64-bit Wine, held against the Linux build:
# the same play gives the same state dumps, pictures and saved-game file.
#
#   wine_test.sh LINUX_PROGRAM WINDOWS_FOLDER SOURCE_DIR CASE
#
# CASE: first-year, saves, command-line, names, lock, two-games, replay, sdl. WINDOWS_FOLDER is the
# unpacked zip (sirvetu.exe beside SDL2.dll and data/). Exits 77 (skipped)
# where wine, or for the sdl case Xvfb, xdotool or ImageMagick, is missing.
set -euo pipefail

linux=$(realpath "$1")
windows=$(realpath "$2")
source_dir=$(realpath "$3")
kind=$4

need() {
    local tool
    for tool in "$@"; do
        command -v "$tool" > /dev/null || { echo "skipped: needs $tool"; exit 77; }
    done
}
need wine wineboot wineserver cmp
[ -f "$windows/sirvetu.exe" ] || { echo "FAIL: no $windows/sirvetu.exe"; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2> /dev/null || true
        wait "${pids[i]}" 2> /dev/null || true
    done
    WINEPREFIX=$work/prefix wineserver -k 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    for f in "$work"/*.out "$work"/*.err; do
        [ -s "$f" ] && { echo "-- $(basename "$f"):"; cat "$f"; }
    done
    exit 1
}

# A prefix of the test's own, made before anything is timed or compared; no
# display for it, so wineboot opens no window.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine reads the command line's bytes in the locale's character set: a
# UTF-8 one, whatever the caller's (a bare root has none), as a Windows
# console hands the program its names whole.
export LC_ALL=C.UTF-8
ms() { echo $(($(date +%s%N) / 1000000)); }
start=$(ms)
DISPLAY= wineboot --init > /dev/null 2>&1 || fail "wineboot did not make the prefix"
# Its desktop process has no display; a window opened later needs one that has.
wineserver -k 2> /dev/null || true
wineserver -w
echo "wineboot: $(($(ms) - start)) ms"

# Runs the command with another process holding a POSIX record lock on the
# whole of FILE, as another game would.
hold_lock() {
    perl -e 'use Fcntl;
        open(my $file, "+<", shift @ARGV) or die "$!";
        fcntl($file, F_SETLKW, pack("s s x4 q q l x4", F_WRLCK, SEEK_SET, 0, 0, 0)) or die "$!";
        exit(system(@ARGV) >> 8);' "$@"
}

# Wine gives every Linux path the drive Z:.
winpath() {
    echo "Z:$1"
}

# One run of each build: the Windows one with Windows paths. Exit codes
# must agree; output differs only in the line ends of the console.
run_both() {
    local name=$1
    shift
    local args=() a lcode=0 wcode=0
    mkdir -p "$work/linux-$name" "$work/windows-$name"
    "$linux" --save-dir "$work/linux-$name/saves" "${@//@OUT@/$work/linux-$name}" \
        > "$work/$name-linux.out" 2> "$work/$name-linux.err" || lcode=$?
    for a in "$@"; do args+=("${a//@OUT@/$(winpath "$work/windows-$name")}"); done
    wine "$windows/sirvetu.exe" --save-dir "$(winpath "$work/windows-$name/saves")" "${args[@]}" \
        > "$work/$name-windows.out" 2> "$work/$name-windows.err" || wcode=$?
    [ "$lcode" -eq "$wcode" ] || fail "$name: exit $wcode under Wine, $lcode on Linux"
    echo "$lcode"
}

same_console() {
    local name=$1 stream
    for stream in out err; do
        tr -d '\r' < "$work/$name-windows.$stream" > "$work/$name-windows.$stream.unix"
        # The guide's path, after the help, is each machine's own.
        sed -i '/^The player.s guide: /,/^(juhend.html /d' "$work/$name-linux.$stream" "$work/$name-windows.$stream.unix"
        cmp -s "$work/$name-linux.$stream" "$work/$name-windows.$stream.unix" ||
            fail "$name: std$stream differs: $(diff "$work/$name-linux.$stream" "$work/$name-windows.$stream.unix" | head -5)"
    done
}

# Every file the Linux run wrote, the Windows run wrote the same: JSON and
# saved games byte for byte, pictures pixel for pixel (the PNG writers
# differ).
same_files() {
    local name=$1 file rel mine count=0
    while IFS= read -r -d '' file; do
        rel=${file#"$work/linux-$name/"}
        mine=$work/windows-$name/$rel
        [ -f "$mine" ] || fail "$name: $rel not written under Wine"
        case $rel in
            *.png)
                need compare
                [ "$(compare -metric AE "$file" "$mine" null: 2>&1)" = 0 ] ||
                    fail "$name: $rel differs in $(compare -metric AE "$file" "$mine" null: 2>&1) pixels"
                ;;
            *) cmp "$file" "$mine" || fail "$name: $rel differs" ;;
        esac
        count=$((count + 1))
    done < <(find "$work/linux-$name" -type f -print0)
    [ "$count" -gt 0 ] || fail "$name: the Linux run wrote nothing"
    echo "$name: $count files the same"
}

case $kind in
    first-year)
        # A year of play with every action of the month's menu.
        script=$work/first_year.txt
        cp "$source_dir/tests/e2e/scripts/first_year.txt" "$script"
        start=$(ms)
        code=$(run_both year --headless --script "$script" --shots @OUT@ --seed 1205)
        echo "both runs: $(($(ms) - start)) ms"
        [ "$code" -eq 0 ] || fail "the script ended with $code"
        ls "$work/linux-year"/*.json > /dev/null 2>&1 || fail "no state dumps"
        same_files year
        ;;
    saves)
        # A campaign saved into slot 3 under Wine is the Linux build's file
        # to the byte, and the Linux build loads it into the state that was
        # saved.
        script=$work/save_and_load.txt
        cp "$source_dir/tests/e2e/scripts/save_and_load.txt" "$script"
        code=$(run_both save --headless --script "$script" --shots @OUT@ --seed 1205)
        [ "$code" -eq 0 ] || fail "the script ended with $code"
        same_files save
        # The Windows file in the Linux build's save folder: slot 3 loaded
        # from the start of a new campaign gives what the Linux build's own
        # file gives, the campaign of February with the army aboard.
        cat > "$work/load.txt" <<'EOF'
key Space
wait 1000
key Space
wait 1000
key Down 5
key Enter
key Down 3
key Enter
key Left
key Enter
key Down 2
key Enter
state loaded.json
EOF
        for build in linux windows; do
            mkdir -p "$work/load-$build"
            cp -r "$work/$build-save/saves" "$work/load-$build/saves"
            "$linux" --headless --script "$work/load.txt" --shots "$work/load-$build" --seed 1 \
                --save-dir "$work/load-$build/saves" > "$work/load-$build.out" 2> "$work/load-$build.err" ||
                fail "the Linux build did not load the $build file"
        done
        cmp "$work/load-linux/loaded.json" "$work/load-windows/loaded.json" ||
            fail "the Windows file loads on Linux into another state"
        grep -q '"month":2,' "$work/load-windows/loaded.json" &&
            grep -q '"armySoldiers":11,' "$work/load-windows/loaded.json" ||
            fail "slot 3 was not loaded: $(cat "$work/load-windows/loaded.json")"
        ;;
    command-line)
        # Exit codes and messages as on Linux, for each way a start can end.
        printf 'key Space\nfrobnicate\n' > "$work/bad.txt"
        printf 'wait 10\nexpect-pixel 0 0 15\n' > "$work/expect.txt"
        printf 'wait 10\n' > "$work/wait.txt"
        # Options, leave, yes: one key too many.
        printf 'key Space\nwait 1000\nkey Space\nwait 1000\nkey Down 5\nkey Enter\nkey Down 4\nkey Enter\nkey Left\nkey Enter\nkey Space\n' \
            > "$work/left.txt"
        mkdir -p "$work/empty"
        while IFS='|' read -r name want args; do
            # Each case's words are split as the shell would.
            read -r -a list <<< "$args"
            code=$(run_both "$name" "${list[@]//@WORK@/$work}")
            [ "$code" -eq "$want" ] || fail "$name: exit $code, wanted $want"
            case $name in
                # The script's and the data's names are in the message.
                bad-script | no-data | lines-left) ;;
                *) same_console "$name" ;;
            esac
        done <<'EOF'
help|0|--help
version|0|--version
unknown-option|2|--bogus
seed-too-large|2|--seed 4294967296
largest-seed|0|--seed 4294967295 --headless --script @WORK@/wait.txt
bad-script|2|--headless --script @WORK@/bad.txt
failed-expectation|3|--headless --script @WORK@/expect.txt --shots @OUT@
no-data|0|--data @WORK@/empty --headless --script @WORK@/expect.txt
lines-left|4|--headless --script @WORK@/left.txt
EOF
        grep -q "bad.txt:2:" "$work/bad-script-windows.err" || fail "the script's fault is not named by its line"
        [ "$(grep -c 'Puudub fail' "$work/no-data-windows.out")" -eq 15 ] ||
            fail "not every missing data file is named"
        ;;
    names)
        # A save folder and a script whose names are not ASCII: what the
        # program writes lands under those names, not under the ANSI code
        # page's mangling of them.
        dir="$work/Mängija õhtu"
        mkdir -p "$dir"
        printf 'key Space\nwait 1000\nkey Space\nwait 1000\nstate algus.json\n' > "$dir/käik.txt"
        wine "$windows/sirvetu.exe" --headless --script "$(winpath "$dir/käik.txt")" --shots "$(winpath "$dir")" \
            --save-dir "$(winpath "$dir/seisud")" --seed 7 > "$work/names.out" 2> "$work/names.err" ||
            fail "the run in $dir failed"
        [ -f "$dir/algus.json" ] || fail "no algus.json in $dir: $(ls "$dir")"
        [ -f "$dir/seisud/SEISUD.VRK" ] || fail "the saved-game file was not copied into $dir/seisud"
        # A replay read and recorded under such names.
        cp "$source_dir/tests/windows/battle_1208.rpl" "$dir/lahing ülal.rpl"
        wine "$windows/sirvetu.exe" --headless --replay "$(winpath "$dir/lahing ülal.rpl")" --shots "$(winpath "$dir")" \
            --save-dir "$(winpath "$dir/kordus")" > "$work/names.out" 2> "$work/names.err" || fail "the replay in $dir failed"
        [ -f "$dir/final.json" ] || fail "no final.json in $dir: $(ls "$dir")"
        printf 'key Space\nwait 1000\n' > "$dir/käik.txt"
        wine "$windows/sirvetu.exe" --headless --script "$(winpath "$dir/käik.txt")" --save-dir "$(winpath "$dir/uus")" \
            --record "$(winpath "$dir/mäng.rpl")" > "$work/names.out" 2> "$work/names.err" || fail "the recording failed"
        head -n 1 "$dir/mäng.rpl" | grep -q '^SIRVETU-REPLAY' || fail "no recording in $dir: $(ls "$dir")"
        ;;
    lock)
        # Another game holds the saved-game file's lock: the save waits its
        # 3 s and gives up as the Linux build does (the same words on stderr,
        # the same screen and state after), and the file stays as it was.
        # The lock is a POSIX record lock on SEISUD.VRK.lock, which the Linux
        # build takes itself and Wine takes for LockFileEx: perl's fcntl lock
        # stands for the other game before either.
        need perl
        cat > "$work/save.txt" <<'EOF'
key Space
wait 1000
key Space
wait 1000
key Down 5
key Enter
key Down 2
key Enter
key Enter
wait 3000
shot refused.png
state refused.json
EOF
        for build in linux windows; do
            mkdir -p "$work/$build-lock/saves"
            cp "$windows/data/SEISUD.VRK" "$work/$build-lock/saves/"
            : > "$work/$build-lock/saves/SEISUD.VRK.lock"
        done
        (cd "$work/linux-lock" && hold_lock saves/SEISUD.VRK.lock "$linux" --headless --script "$work/save.txt" \
            --shots . --save-dir saves --seed 3 > "$work/lock-linux.out" 2> "$work/lock-linux.err") ||
            fail "the Linux run ended with $?"
        hold_lock "$work/windows-lock/saves/SEISUD.VRK.lock" \
            wine "$windows/sirvetu.exe" --headless --script "$(winpath "$work/save.txt")" \
            --shots "$(winpath "$work/windows-lock")" --save-dir "$(winpath "$work/windows-lock/saves")" \
            --seed 3 > "$work/lock-windows.out" 2> "$work/lock-windows.err" || fail "the Windows run ended with $?"
        for build in linux windows; do
            [ "$(tr -d '\r' < "$work/lock-$build.err" | grep -c ': another game held it for 3000 ms$')" -eq 2 ] ||
                fail "$build: not told of the lock twice (the list, then the save)"
        done
        cmp "$windows/data/SEISUD.VRK" "$work/windows-lock/saves/SEISUD.VRK" || fail "the locked file was changed"
        same_files lock
        ;;
    two-games)
        # Two games on one folder, each saving its own slot month after month:
        # at the end each slot holds its game's last save, in every round.
        # Two Windows games, then a Windows and a Linux game: the same lock
        # keeps them apart.
        saving_script() {
            local i
            printf 'key Space\nwait 1000\nkey Space\nwait 1000\n'
            for ((i = 0; i < 30; i++)); do
                # Valikud, Salvestamine, the slot, Jätkamine, Pass: January 1205 to
                # June 1207, before the Order attacks.
                printf 'click 583 260\nclick 583 200\nclick 270 %d\nclick 583 260\nclick 583 240\n' $((150 + 20 * $1))
            done
        }
        slot_of() {
            dd if="$1" bs=198 skip=$(($2 - 1)) count=1 status=none | od -An -tx1 | tr -d ' \n'
        }
        for slot in 1 2; do
            saving_script "$slot" > "$work/slot$slot.txt"
            mkdir -p "$work/alone$slot"
            cp "$windows/data/SEISUD.VRK" "$work/alone$slot/"
            "$linux" --headless --script "$work/slot$slot.txt" --save-dir "$work/alone$slot" --seed $((10 + slot)) \
                > /dev/null 2> "$work/alone$slot.err" || fail "slot $slot alone ended with $?"
            expected[slot]=$(slot_of "$work/alone$slot/SEISUD.VRK" "$slot")
        done
        [ "${expected[1]}" != "$(slot_of "$windows/data/SEISUD.VRK" 1)" ] || fail "the games changed no slot"
        play() {
            local build=$1 slot=$2 dir=$3
            if [ "$build" = linux ]; then
                "$linux" --headless --script "$work/slot$slot.txt" --save-dir "$dir" --seed $((10 + slot))
            else
                wine "$windows/sirvetu.exe" --headless --script "$(winpath "$work/slot$slot.txt")" \
                    --save-dir "$(winpath "$dir")" --seed $((10 + slot))
            fi
        }
        for builds in "windows windows" "windows linux"; do
            read -r first second <<< "$builds"
            for round in $(seq 1 10); do
                dir=$work/$first-$second-$round
                mkdir -p "$dir"
                cp "$windows/data/SEISUD.VRK" "$dir/"
                play "$first" 1 "$dir" > /dev/null 2> "$work/round-1.err" &
                one=$!
                # The second starts once the first has saved, so that their
                # saves meet whichever starts faster.
                installed=$(slot_of "$windows/data/SEISUD.VRK" 1)
                for ((wait = 0; wait < 2000; wait++)); do
                    [ "$(slot_of "$dir/SEISUD.VRK" 1)" = "$installed" ] && kill -0 "$one" 2> /dev/null || break
                    sleep 0.005
                done
                play "$second" 2 "$dir" > /dev/null 2> "$work/round-2.err" &
                two=$!
                wait "$one" || fail "$builds, round $round: the game of slot 1 ended with $?"
                wait "$two" || fail "$builds, round $round: the game of slot 2 ended with $?"
                for slot in 1 2; do
                    [ ! -s "$work/round-$slot.err" ] || fail "$builds, round $round: slot $slot's game said something"
                    [ "$(slot_of "$dir/SEISUD.VRK" "$slot")" = "${expected[slot]}" ] ||
                        fail "$builds, round $round: slot $slot does not hold its game's last save"
                done
            done
        done
        ;;
    replay)
        # A replay kept beside this test: from the title to the Order's first
        # attack in March 1208 and the field battle over Ugandi, fought with
        # the clock's readings of the recording. Both builds show the same at
        # its marks and its end, each checked against the recording's hashes
        # on the way, and neither writes into its --save-dir.
        code=$(run_both replay --headless --replay "$source_dir/tests/windows/battle_1208.rpl" --shots @OUT@)
        [ "$code" -eq 0 ] || fail "the replay ended with $code"
        for mark in march-1208 battle final; do
            [ -f "$work/linux-replay/$mark.json" ] || fail "no $mark.json from the replay"
        done
        [ ! -e "$work/windows-replay/saves" ] || [ -z "$(ls -A "$work/windows-replay/saves")" ] ||
            fail "the replay under Wine wrote into its --save-dir: $(ls -A "$work/windows-replay/saves")"
        same_files replay
        # The recording the replay suite keeps, made in the SDL window from
        # an autosave, which it holds: under Wine it reaches the state dumps
        # and screen hashes committed beside it.
        committed=$source_dir/tests/e2e/replays/march_1208
        mkdir -p "$work/window/saves"
        wine "$windows/sirvetu.exe" --headless --replay "$(winpath "$committed.rpl")" --shots "$(winpath "$work/window")" \
            --save-dir "$(winpath "$work/window/saves")" > "$work/window.out" 2> "$work/window.err" ||
            fail "the window's recording did not replay"
        for file in mark-1.json mark-1.hash final.json final.hash; do
            cmp "$committed.$file" "$work/window/$file" || fail "$file of the window's recording differs"
        done
        ;;
    sdl)
        # The SDL build in a window of Wine's X11 driver: the title and the
        # main screen as the headless build draws them, keys reaching the
        # game, and closing the window (Alt+F4 of the window manager) an
        # ordinary end.
        need Xvfb xdotool xwininfo xprop openbox import convert compare
        Xvfb -displayfd 3 -noreset -screen 0 1280x960x24 -nolisten tcp 3> "$work/display" > /dev/null 2>&1 &
        pids+=($!)
        for _ in $(seq 600); do
            [ "$(wc -l < "$work/display")" -ge 1 ] && break
            sleep 0.1
        done
        [ "$(wc -l < "$work/display")" -ge 1 ] || fail "Xvfb did not start"
        export DISPLAY=:$(head -n 1 "$work/display")
        for _ in $(seq 600); do
            xprop -root > /dev/null 2>&1 && break
            sleep 0.1
        done
        openbox > "$work/openbox.log" 2>&1 &
        pids+=($!)
        for _ in $(seq 600); do
            xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q 'window id' && break
            sleep 0.1
        done
        # The pictures to be seen, from the headless build.
        printf 'wait 2000\nshot title.png\nkey Space\nwait 1000\nkey Space\nwait 1000\nshot main.png\n' \
            > "$work/pictures.txt"
        "$linux" --headless --script "$work/pictures.txt" --shots "$work" --save-dir "$work/reference" \
            > /dev/null 2>&1 || fail "the headless pictures were not made"
        wine "$windows/sirvetu.exe" --window --scale 1 --mute --save-dir "$(winpath "$work/sdl-save")" \
            > "$work/sdl.out" 2> "$work/sdl.err" &
        game=$!
        pids+=("$game")
        id=
        for _ in $(seq 600); do
            id=$(xdotool search --onlyvisible --name '^Sirvetu$' 2> /dev/null | head -n 1 || true)
            [ -n "$id" ] && break
            kill -0 "$game" 2> /dev/null || fail "the game ended before its window showed"
            sleep 0.2
        done
        [ -n "$id" ] || fail "no window showed"
        # The window's inside, as the X server shows it; the pointer may sit
        # on it, so up to the pointer's size of pixels may differ.
        shown() {
            local info x y
            info=$(xwininfo -id "$id")
            x=$(awk '/Absolute upper-left X/ { print $NF }' <<< "$info")
            y=$(awk '/Absolute upper-left Y/ { print $NF }' <<< "$info")
            import -window root -crop "640x480+$x+$y" +repage "$work/$1-shown.png"
        }
        expect_picture() {
            local name=$1 differ=
            for _ in $(seq 120); do
                shown "$name"
                differ=$(compare -metric AE "$work/$name.png" "$work/$name-shown.png" null: 2>&1 || true)
                [ "${differ%% *}" -le 300 ] 2> /dev/null && return
                sleep 0.5
            done
            fail "the $name differs from the headless one in $differ pixels"
        }
        expect_picture title
        [ -n "${WINE_SHOTS:-}" ] && cp "$work/title-shown.png" "$WINE_SHOTS/win-title.png"
        xdotool key --window "$id" space
        sleep 1
        xdotool key --window "$id" space
        expect_picture main
        [ -n "${WINE_SHOTS:-}" ] && cp "$work/main-shown.png" "$WINE_SHOTS/win-main.png"
        xdotool windowactivate --sync "$id" key alt+F4 2> /dev/null || xdotool key alt+F4
        for _ in $(seq 300); do
            kill -0 "$game" 2> /dev/null || break
            sleep 0.1
        done
        kill -0 "$game" 2> /dev/null && fail "the game did not end when its window was closed"
        code=0
        wait "$game" || code=$?
        [ "$code" -eq 0 ] || fail "the game ended with $code when its window was closed"
        ;;
    *)
        echo "unknown case $kind" >&2
        exit 2
        ;;
esac
echo "ok: $kind"
