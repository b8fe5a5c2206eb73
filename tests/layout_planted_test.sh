#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# check_layout.sh on copies of the sources, each with one include planted
# that runs upwards: every one must be refused, and the copy as it stands
# must pass.
set -u
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() {
    echo "FAIL: $1"
    status=1
}

fresh() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree"
    cp -r "$top/src" "$work/tree/src"
    mkdir -p "$work/tree/tests" "$work/tree/bench" "$work/tree/tools"
}

fresh
"$here/check_layout.sh" "$work/tree" >"$work/out" 2>&1 || fail "the sources as they are were refused: $(cat "$work/out")"

#     file the include goes into        the include                    what the refusal says
cases=(
    "src/host/files.cpp                 pc/graphics.h                  the host includes"
    "src/host/settings.cpp              program/platform.h             the host includes"
    "src/pc/graphics.cpp                program/replay.h               the PC includes"
    "src/pc/machine.cpp                 backends/backends.h            the PC includes"
    "src/pc/clock.cpp                   campaign/campaign.h            the PC includes"
    "src/backends/sdl/sdl_backend.cpp   pc/graphics.h                  a backend reaches past"
    "src/backends/headless/headless_backend.cpp pc/keyboard.h          a backend reaches past"
    "src/backends/web/web_backend.cpp   pc/mouse.h                     a backend reaches past"
    "src/backends/clicks.cpp            program/script.h               a backend includes the program"
    "src/ui/menu.cpp                    program/platform.h             the game includes"
    "src/campaign/campaign.cpp          backends/backends.h            the game includes"
    "src/options/options.cpp            pc/machine_internal.h          the game includes"
    "src/program/replay.cpp             backends/backends.h            the program names a backend"
)
for c in "${cases[@]}"; do
    read -r file include said <<<"$c"
    fresh
    printf '#include "%s"\n' "$include" >>"$work/tree/$file"
    if "$here/check_layout.sh" "$work/tree" >"$work/out" 2>&1; then
        fail "$include planted in $file passed"
    elif ! grep -qF "$said" "$work/out"; then
        fail "$include planted in $file: refused without \"$said\": $(cat "$work/out")"
    fi
done

fresh
mkdir -p "$work/tree/src/platform"
"$here/check_layout.sh" "$work/tree" >"$work/out" 2>&1 && fail "a src/platform folder passed"
fresh
rm -rf "$work/tree/src/host"
"$here/check_layout.sh" "$work/tree" >"$work/out" 2>&1 && fail "a tree without src/host passed"
fresh
printf '#include <SDL.h>\n' >>"$work/tree/src/host/console.cpp"
"$here/check_layout.sh" "$work/tree" >"$work/out" 2>&1 && fail "SDL in the host passed"

[ $status -eq 0 ] && echo "every planted upward include was refused"
exit $status
