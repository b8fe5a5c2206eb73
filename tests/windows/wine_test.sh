#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build under Debian's 64-bit Wine, held against the Linux build:
# the same play gives the same state dumps, pictures and saved-game file.
#
#   wine_test.sh LINUX_PROGRAM WINDOWS_FOLDER SOURCE_DIR CASE
#
# CASE: first-year, saves, command-line, names, lock, two-games, replay, sdl,
# resources, console, installer, zip. WINDOWS_FOLDER is the unpacked zip
# (sirvetu.exe beside SDL2.dll and data/), with the zip and the installer
# beside it as FOLDER.zip and FOLDER-setup.exe. Exits 77 (skipped)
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

# The Linux build's output as the Windows build writes it: the help names
# the places as each system's shell writes them.
as_on_windows() {
    sed 's|\$SIRVETU_DATA|%SIRVETU_DATA%|; s|\$XDG_CONFIG_HOME/sirvetu/sirvetu\.conf|%APPDATA%\\sirvetu\\sirvetu.conf|' "$1"
}

same_console() {
    local name=$1 stream
    for stream in out err; do
        tr -d '\r' < "$work/$name-windows.$stream" > "$work/$name-windows.$stream.unix"
        as_on_windows "$work/$name-linux.$stream" > "$work/$name-linux.$stream.windows"
        # The guide's path, after the help, is each machine's own.
        sed -i '/^The player.s guide: /,/^(juhend.html /d' "$work/$name-linux.$stream.windows" "$work/$name-windows.$stream.unix"
        cmp -s "$work/$name-linux.$stream.windows" "$work/$name-windows.$stream.unix" ||
            fail "$name: std$stream differs: $(diff "$work/$name-linux.$stream.windows" "$work/$name-windows.$stream.unix" | head -5)"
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
        # The spare Linux swaps each month's autosave with: Windows cannot
        # swap two names, and writes the autosave anew.
        [[ $rel == *autosave.vrk.old ]] && continue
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
                # The places as a Windows player writes them.
                help)
                    grep -qF '%APPDATA%\sirvetu\sirvetu.conf' "$work/help-windows.out" ||
                        fail "help: the settings file is not named as on Windows"
                    same_console help
                    ;;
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
        # $SIRVETU_DATA naming such a folder: the game plays from it, and
        # from nowhere else, since an empty one has none of the files.
        cp -r "$windows/data" "$dir/andmed ülal"
        mkdir -p "$dir/tühi"
        printf 'key Space\nwait 1000\nstate andmed.json\n' > "$dir/käik.txt"
        for data in "andmed ülal" tühi; do
            SIRVETU_DATA=$(winpath "$dir/$data") wine "$windows/sirvetu.exe" --headless \
                --script "$(winpath "$dir/käik.txt")" --shots "$(winpath "$dir")" --save-dir "$(winpath "$dir/$data-saves")" \
                > "$work/names.out" 2> "$work/names.err" || fail "the run with SIRVETU_DATA=$data failed"
            missing=$(grep -c 'Puudub fail' "$work/names.out" || true)
            case $data in
                tühi) [ "$missing" -eq 15 ] || fail "SIRVETU_DATA naming an empty folder: $missing files missing" ;;
                *) [ "$missing" -eq 0 ] && [ -f "$dir/andmed.json" ] || fail "SIRVETU_DATA=$data was not read whole" ;;
            esac
        done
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
    resources)
        # What Explorer and Windows read from each program: the icon of the
        # Linux icon set, pixel for pixel at every size; the version of
        # --version; the manifest. The header's time is the source's.
        need wrestool icotool strings compare x86_64-w64-mingw32-objdump dpkg-parsechangelog
        version=$("$linux" --version | sed -n 's/^sirvetu //p')
        [ -n "$version" ] || fail "no version from $linux --version"
        IFS=. read -r major minor patch tweak <<< "$version"
        four="$major.$minor.${patch:-0}.${tweak:-0}"
        icons=$(dirname "$linux")/icons/hicolor
        epoch=${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -STimestamp)}
        for program in sirvetu.exe sirvetu.com; do
            file=$windows/$program
            wrestool -l "$file" > "$work/$program.list" || fail "$program: no resources"
            for type in 14:icon 16:version 24:manifest; do
                grep -q -- "--type=${type%%:*} " "$work/$program.list" || fail "$program: no ${type#*:} resource"
            done
            mkdir -p "$work/$program-icons"
            wrestool -x --type=14 "$file" > "$work/$program.ico"
            icotool -x -o "$work/$program-icons" "$work/$program.ico" || fail "$program: the icon does not read"
            # Every size of the desktop's that an icon file can hold: up to 256 px.
            [ "$(find "$work/$program-icons" -name '*.png' | wc -l)" -eq 7 ] ||
                fail "$program: $(find "$work/$program-icons" -name '*.png' | wc -l) icon sizes, not 7"
            for size in 16 32 48 64 128 192 256; do
                image=$(find "$work/$program-icons" -name "*_${size}x${size}x32.png" | head -n 1)
                [ -n "$image" ] || fail "$program: no $size px icon"
                differ=$(compare -metric AE "$image" "$icons/${size}x${size}/apps/ee.sirvetu.Sirvetu.png" null: 2>&1 || true)
                [ "$differ" = 0 ] || fail "$program: the $size px icon differs from Linux's in $differ pixels"
            done
            # The strings of the version, and the fixed numbers after the
            # signature 0xFEEF04BD: the file version's high word, then its low.
            wrestool -x --raw --type=16 "$file" > "$work/$program.version"
            strings -e l "$work/$program.version" > "$work/$program.strings"
            for key in FileVersion ProductVersion OriginalFilename ProductName LegalCopyright; do
                value=$(grep -A1 -x "$key" "$work/$program.strings" | sed -n 2p)
                case $key in
                    FileVersion | ProductVersion) want=$version ;;
                    OriginalFilename) want=$program ;;
                    ProductName) want=Sirvetu ;;
                    LegalCopyright) want=$(grep -o '.*GNU General Public License, version 3 or later$' <<< "$value" || true) ;;
                esac
                [ -n "$want" ] && [ "$value" = "$want" ] || fail "$program: $key is \"$value\""
            done
            at=$(LC_ALL=C grep -obUaP '\xbd\x04\xef\xfe' "$work/$program.version" | head -n 1 | cut -d: -f1)
            [ -n "$at" ] || fail "$program: no fixed version numbers"
            read -r w1 w2 w3 w4 <<< "$(od -An -tu2 -j $((at + 8)) -N 8 "$work/$program.version")"
            [ "$w2.$w1.$w4.$w3" = "$four" ] || fail "$program: the file version is $w2.$w1.$w4.$w3, not $four"
            wrestool -x --raw --type=24 "$file" > "$work/$program.manifest"
            for setting in '<dpiAwareness[^>]*>PerMonitorV2' '<activeCodePage[^>]*>UTF-8<' \
                '<longPathAware[^>]*>true<' 'supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"' \
                'requestedExecutionLevel level="asInvoker"'; do
                grep -q "$setting" "$work/$program.manifest" || fail "$program: the manifest lacks $setting"
            done
        done
        # Only Windows' own libraries and SDL2.dll, and no time of the build.
        for file in sirvetu.exe sirvetu.com SDL2.dll; do
            x86_64-w64-mingw32-objdump -p "$windows/$file" > "$work/$file.headers"
            for library in $(sed -n 's/^\tDLL Name: //p' "$work/$file.headers" | tr 'A-Z' 'a-z' | sort -u); do
                case $library in
                    advapi32.dll | gdi32.dll | imm32.dll | kernel32.dll | msvcrt.dll | ole32.dll | oleaut32.dll | \
                        setupapi.dll | shell32.dll | user32.dll | version.dll | winmm.dll) ;;
                    sdl2.dll) [ "$file" = sirvetu.exe ] || fail "$file imports SDL2.dll" ;;
                    *) fail "$file needs $library, which Windows does not have" ;;
                esac
            done
            header=$(od -An -tu4 -j 60 -N 4 "$windows/$file" | tr -d ' ')
            stamp=$(od -An -tu4 -j $((header + 8)) -N 4 "$windows/$file" | tr -d ' ')
            [ "$stamp" = "$epoch" ] || fail "$file: the header's time is $stamp, not the source's $epoch"
        done
        # A manifest that Windows refuses stops the program before it starts.
        wine "$windows/sirvetu.exe" --version > "$work/started.out" 2>&1 || fail "sirvetu.exe did not start"
        tr -d '\r' < "$work/started.out" | grep -qx "sirvetu $version" || fail "sirvetu.exe: $(cat "$work/started.out")"
        ;;
    console)
        # cmd as a Windows player types into it, in the game's folder:
        # "sirvetu" is the console companion, which waits for the game, so
        # that its output comes before the next prompt and %errorlevel% is
        # its exit code. (Only a cmd at its prompt leaves a windowed program
        # running; in a batch file or under /c it waits for any.) Each line
        # is typed when cmd prompts for it.
        cp "$source_dir/tests/e2e/scripts/first_year.txt" "$work/first_year.txt"
        printf 'wait 10\nexpect-pixel 0 0 15\n' > "$work/expect.txt"
        mkdir -p "$work/windows-year" "$work/linux-year"
        version=$("$linux" --version)
        mkfifo "$work/cmd.in"
        wine cmd < "$work/cmd.in" > "$work/cmd.out" 2> "$work/cmd.err" &
        shell=$!
        pids+=("$shell")
        exec 3> "$work/cmd.in"
        echo 'prompt READY$G' >&3
        prompts=0
        type_line() {
            local _
            prompts=$((prompts + 1))
            for _ in $(seq 1200); do
                [ "$(grep -o 'READY>' "$work/cmd.out" | wc -l)" -ge "$prompts" ] && break
                kill -0 "$shell" 2> /dev/null || fail "cmd ended before \"$1\""
                sleep 0.05
            done
            [ "$(grep -o 'READY>' "$work/cmd.out" | wc -l)" -ge "$prompts" ] || fail "cmd did not prompt for \"$1\""
            echo "$1" >&3
        }
        type_line "cd /d \"$(winpath "$windows")\""
        type_line 'sirvetu --seed x'
        type_line 'echo seed %errorlevel%'
        type_line 'sirvetu --version'
        type_line 'echo after'
        type_line "sirvetu --headless --script \"$(winpath "$work/expect.txt")\" --save-dir \"$(winpath "$work/expect-saves")\""
        type_line 'echo expectation %errorlevel%'
        type_line "sirvetu --headless --script \"$(winpath "$work/first_year.txt")\" --shots \"$(winpath "$work/windows-year")\" --save-dir \"$(winpath "$work/windows-year/saves")\" --seed 1205"
        type_line 'echo year %errorlevel%'
        type_line 'exit'
        exec 3>&-
        wait "$shell" || true
        tr -d '\r' < "$work/cmd.out" > "$work/cmd.lines"
        grep -qx 'READY>seed 2' "$work/cmd.lines" || fail "--seed x: not 2 in %errorlevel%"
        grep -q 'seed needs a whole number' "$work/cmd.err" || fail "--seed x: no message on stderr"
        [ "$(grep -v '^$' "$work/cmd.lines" | grep -x -B1 'READY>after' | head -n 1)" = "READY>$version" ] ||
            fail "--version: its line did not come before the next prompt"
        grep -qx 'READY>expectation 3' "$work/cmd.lines" || fail "a failed expectation: not 3 in %errorlevel%"
        grep -qx 'READY>year 0' "$work/cmd.lines" || fail "the year's script: not 0 in %errorlevel%"
        "$linux" --headless --script "$work/first_year.txt" --shots "$work/linux-year" --save-dir "$work/linux-year/saves" \
            --seed 1205 > /dev/null 2>&1 || fail "the Linux run of the year failed"
        same_files year
        # Arguments that blanks, quotes and backslashes could split or join
        # reach the game as they were given: it names the unknown one, or
        # the value --lang does not take.
        while IFS= read -r argument; do
            argument=${argument//@TAB@/$'\t'}
            "$linux" --lang "$argument" > /dev/null 2> "$work/argument-linux.err" || true
            wine "$windows/sirvetu.com" --lang "$argument" > /dev/null 2> "$work/argument-windows.err" || true
            tr -d '\r' < "$work/argument-windows.err" | sed '/^The player.s guide: /,/^(juhend.html /d' |
                cmp -s - <(as_on_windows "$work/argument-linux.err" | sed '/^The player.s guide: /,/^(juhend.html /d') ||
                fail "[$argument] reached the game as: $(cat "$work/argument-windows.err")"
        done <<'END'

two words
ends in a backslash\
ends in two\\
a "quoted" word
a backslash before a quote \" here
\\"\\\"
tab@TAB@between
Mängija õhtu
END
        ;;
    installer)
        # The installer, silent, into this test's fresh prefix: the program
        # where a player's programs go, a Start-menu folder, an entry in
        # Apps & features; the installed game plays as the Linux build; the
        # uninstaller takes all of it away and leaves the saved games.
        setup=$windows-setup.exe
        [ -f "$setup" ] || fail "no installer $setup"
        wine "$setup" /S > "$work/setup.out" 2>&1 || fail "the installer ended with $?: $(cat "$work/setup.out")"
        wineserver -w
        user=$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)
        installed=$user/AppData/Local/Programs/Sirvetu
        menu="$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Sirvetu"
        saves=$user/AppData/Roaming/sirvetu
        [ -f "$installed/sirvetu.exe" ] || fail "nothing in $installed: $(find "$user" -name sirvetu.exe)"
        while IFS= read -r -d '' file; do
            cmp -s "$windows/$file" "$installed/$file" || fail "installed: $file is not the zip's"
        done < <(cd "$windows" && find . -type f -print0)
        [ -f "$installed/uninstall.exe" ] || fail "no uninstaller"
        for link in Sirvetu "Sirvetu (English)" "Mängija juhend" "Player's guide"; do
            [ -f "$menu/$link.lnk" ] || fail "no Start-menu entry $link: $(ls "$menu" 2>&1)"
        done
        key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Sirvetu'
        wine reg query "$key" > "$work/entry.out" 2>&1 || fail "no entry in Apps & features"
        tr -d '\r' < "$work/entry.out" | sed 's/^ *//; s/    /|/g' > "$work/entry.lines"
        version=$("$linux" --version | sed 's/^sirvetu //')
        for value in "DisplayName|REG_SZ|Sirvetu" "DisplayVersion|REG_SZ|$version" \
            "QuietUninstallString|REG_SZ|\"C:\\users\\$(basename "$user")\\AppData\\Local\\Programs\\Sirvetu\\uninstall.exe\" /S"; do
            grep -qxF "$value" "$work/entry.lines" || fail "Apps & features lacks $value: $(cat "$work/entry.lines")"
        done
        # Played as the Start menu starts it, with the saves in %APPDATA%\sirvetu.
        cp "$source_dir/tests/e2e/scripts/first_year.txt" "$work/first_year.txt"
        mkdir -p "$work/windows-year" "$work/linux-year"
        wine "$installed/sirvetu.exe" --headless --script "$(winpath "$work/first_year.txt")" \
            --shots "$(winpath "$work/windows-year")" --seed 1205 > "$work/year.out" 2>&1 ||
            fail "the installed game ended with $?"
        "$linux" --headless --script "$work/first_year.txt" --shots "$work/linux-year" --save-dir "$work/linux-saves" \
            --seed 1205 > /dev/null 2>&1 || fail "the Linux run of the year failed"
        same_files year
        [ -f "$saves/SEISUD.VRK" ] && [ -f "$saves/autosave.vrk" ] || fail "no saves in $saves: $(ls "$saves" 2>&1)"
        cp -r "$saves" "$work/saves-before"
        wine "$installed/uninstall.exe" /S > "$work/uninstall.out" 2>&1 || fail "the uninstaller ended with $?"
        # It finishes from a copy of itself in the temporary folder.
        wineserver -w
        [ ! -e "$installed" ] || fail "left behind: $(cd "$installed" && find .)"
        [ ! -e "$menu" ] || fail "the Start-menu folder is left: $(ls "$menu")"
        if wine reg query "$key" > /dev/null 2>&1; then fail "the entry in Apps & features is left"; fi
        diff -r "$work/saves-before" "$saves" > /dev/null || fail "the saves were touched: $(ls "$saves" 2>&1)"
        ;;
    zip)
        # What a player unpacks: the folder as built, the player's READMEs
        # as Notepad opens them, and the guides with every picture they show.
        need unzip
        archive=$windows.zip
        [ -f "$archive" ] || fail "no zip $archive"
        unzip -q "$archive" -d "$work/unpacked"
        diff -r "$windows" "$work/unpacked/$(basename "$windows")" > "$work/unpacked.diff" ||
            fail "the zip is not the folder: $(head -5 "$work/unpacked.diff")"
        for file in sirvetu.exe sirvetu.com SDL2.dll README.txt LIESMIT.txt LICENSE.txt NOTICE.txt LICENSE-SDL2.txt \
            data/SEISUD.VRK data/EN.CAT; do
            [ -f "$windows/$file" ] || fail "no $file in the zip"
        done
        version=$("$linux" --version | sed 's/^sirvetu //')
        for text in README.txt LIESMIT.txt; do
            [ "$(head -c 3 "$windows/$text" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "$text: no UTF-8 mark"
            [ "$(grep -c $'\r$' "$windows/$text")" -eq "$(wc -l < "$windows/$text")" ] || fail "$text: not CRLF"
            for word in "Sirvetu $version" sirvetu.com '%APPDATA%\sirvetu' Alt+Enter F12 '%errorlevel%'; do
                grep -qF "$word" "$windows/$text" || fail "$text does not say $word"
            done
        done
        for guide in guide juhend; do
            page=$windows/doc/$guide.html
            [ -f "$page" ] || fail "no doc/$guide.html"
            pictures=$(grep -oE 'src="[^"#:]+\.png"' "$page" | wc -l)
            [ "$pictures" -ge 20 ] || fail "doc/$guide.html shows $pictures pictures"
            for link in $(grep -oE '(src|href)="[^"#:]+"' "$page" | sed 's/^[a-z]*="//; s/"$//' | sort -u); do
                [ -f "$windows/doc/$link" ] || fail "doc/$guide.html links to $link, which the zip lacks"
            done
        done
        ;;
    *)
        echo "unknown case $kind" >&2
        exit 2
        ;;
esac
echo "ok: $kind"
