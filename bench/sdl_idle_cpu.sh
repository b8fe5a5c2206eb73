#!/bin/bash
# What the SDL backend costs while the game waits for the player, on a
# virtual X server: CPU share of one core in a menu, the cost of presenting
# 60 frames a second, and the time from start to the first frame, for SDL's
# software renderer and its OpenGL one (Mesa's llvmpipe where there is no
# GPU). Target: under 3 % of one core when idle.
#
#   bench/sdl_idle_cpu.sh [BUILD_DIR] [SECONDS]
#
# BUILD_DIR defaults to $BUILD, else build/, and must hold
# bench/sdl_idle/sdl_idle (and sirvetu, for the run of the real game).
# Needs xvfb-run; the real game is only measured when xdotool is there to
# take it past the title.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-${BUILD:-$here/build}}" && pwd)
seconds=${2:-10}
idle=$build/bench/sdl_idle/sdl_idle
game=$build/sirvetu

if [ -z "${SIRVETU_INSIDE_XVFB:-}" ]; then
    command -v xvfb-run > /dev/null || { echo "needs xvfb-run (apt-get install xvfb)"; exit 1; }
    [ -x "$idle" ] || { echo "build sdl_idle first: cmake --build $build --target sdl_idle"; exit 1; }
    SIRVETU_INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$build" "$seconds"
fi

save=$(mktemp -d)
trap 'rm -rf "$save"' EXIT
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# The player's own settings file would choose another window.
export XDG_CONFIG_HOME=$save/config

echo "SDL backend under Xvfb 1920x1080, $seconds s each"
for renderer in software opengl; do
    for mode in "--window" "" "--animate"; do
        label=${mode:-"--fullscreen"}
        echo "== $renderer $label"
        SDL_RENDER_DRIVER=$renderer "$idle" $mode --data "$build/data" --save-dir "$save" \
            --seconds "$seconds" 2> /dev/null | sed 's/^/   /'
    done
done
echo "== automatic choice"
"$idle" --window --data "$build/data" --save-dir "$save" --seconds "$seconds" 2> /dev/null | sed 's/^/   /'

# The real game, idle in its main menu.
if [ -x "$game" ] && command -v xdotool > /dev/null; then
    echo "== the game in its main menu (automatic renderer)"
    start=$(date +%s%N)
    "$game" --window --save-dir "$save" > /dev/null 2>&1 &
    pid=$!
    # The window shows with the first picture.
    xdotool search --sync --onlyvisible --name '^Sirvetu$' > /dev/null 2>&1
    echo "   first frame (window shown) $(( ($(date +%s%N) - start) / 1000000 )) ms after start"
    # Space ends the title and the intro.
    for _ in 1 2 3; do
        sleep 1
        xdotool key space 2> /dev/null || true
    done
    sleep 2
    ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
    hz=$(getconf CLK_TCK)
    before=$(ticks)
    sleep "$seconds"
    after=$(ticks)
    kill -TERM "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
    awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" \
        'BEGIN { printf "   idle %d s: cpu %.2f s = %.2f %% of one core\n", s, t / hz, 100 * t / hz / s }'
fi
