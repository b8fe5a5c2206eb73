#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The parts of the program and which way their arrows run:
#   program -> game, pc, host      game -> pc, host
#   backends -> the PC's seam, host      pc -> host      host -> nothing
# The game is ui, assets, campaign, actions, battles and options. Where a
# lower part must reach a higher one it does so through an interface
# declared below and implemented above (InputSink, MachineSession,
# TraceListener). Only the SDL backend includes SDL.
# Usage: check_layout.sh [ROOT] (the checkout by default).
set -u
cd "${1:-$(dirname "$0")/..}" || exit 2
status=0
complain() {
    echo "$1"
    [ -n "${2:-}" ] && echo "$2"
    status=1
}

for part in pc host backends program; do
    [ -d "src/$part" ] || complain "src/$part is missing"
done
[ -e src/platform ] && complain "src/platform is still there: its files belong to pc, host, backends or program"

game='ui|assets|campaign|actions|battles|options'
# Includes of the project's own headers in the files under FOLDERS that name
# one of PATTERN's folders or headers.
includes() {
    local pattern=$1
    shift
    local dirs=()
    for d in "$@"; do [ -d "$d" ] && dirs+=("$d"); done
    [ ${#dirs[@]} -eq 0 ] && return 0
    grep -rnE "^\s*#\s*include\s*\"($pattern)" "${dirs[@]}" --include='*.cpp' --include='*.h' || true
}

found=$(includes "pc/|backends/|program/|($game)/" src/host)
[ -z "$found" ] || complain "the host includes a part above it:" "$found"
found=$(includes "backends/|program/|($game)/" src/pc)
[ -z "$found" ] || complain "the PC includes a part above it:" "$found"
found=$(includes "program/|($game)/" src/backends)
[ -z "$found" ] || complain "a backend includes the program or the game:" "$found"
found=$(includes "pc/" src/backends | grep -vE '"pc/(backend|screen_image)\.h"' || true)
[ -z "$found" ] || complain "a backend reaches past the PC's seam (only pc/backend.h and pc/screen_image.h):" "$found"
gamedirs=$(echo "$game" | tr '|' '\n' | sed 's|^|src/|')
# shellcheck disable=SC2086
found=$(includes "program/|backends/|pc/(backend|machine_internal|trace_internal|graphics_internal|testing)\.h|host/testing\.h" $gamedirs)
[ -z "$found" ] || complain "the game includes the program, a backend, or the PC's inner headers:" "$found"
found=$(includes "backends/" src/program)
[ -z "$found" ] || complain "the program names a backend (it makes one through pc/backend.h's makeBackend):" "$found"
found=$(grep -rlE '#include *[<"]SDL' src --include='*.cpp' --include='*.h' | grep -v '^src/backends/sdl/' || true)
[ -z "$found" ] || complain "SDL included outside its backend:" "$found"
# Outside src/, only tests of the backends and the tools that measure them
# reach a backend's own headers.
found=$(grep -rnE '#include *"backends/' tests bench tools --include='*.cpp' --include='*.h' 2>/dev/null |
    grep -vE '^tests/backends/|"backends/testing\.h"' || true)
[ -z "$found" ] || complain "a backend's header included outside src/backends and its tests:" "$found"

[ $status -eq 0 ] && echo "the parts' arrows run one way"
exit $status
