#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What the browser build costs: the bytes a player's browser fetches (raw and
# gzipped; target under 1 MB gzipped), the time from navigation to the first
# title frame in headless chromium (target under 1 s) and to the message of a
# start that fails (target under 2 s), and the CPU of
# chromium's renderer and GPU processes while the main menu waits (target
# under 3 % of a core), beside the native SDL build waiting in the same menu
# on a virtual X server in the same run.
#
#   bench/web_bench.sh [BUILD_DIR] [SECONDS] [PAGE_DIR]
#
# BUILD_DIR (default $BUILD, else build/) holds the native sirvetu; PAGE_DIR
# (default build-web/) the page that make web lays out. Needs chromium, node
# with tests/web's puppeteer-core (make web-test-deps), Xvfb and xdotool.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-${BUILD:-$here/build}}" && pwd)
seconds=${2:-20}
page=$(cd "${3:-$here/build-web}" && pwd)
[ -f "$page/sirvetu.wasm" ] || { echo "make web first: no $page/sirvetu.wasm"; exit 1; }
[ -d "$here/tests/web/node_modules/puppeteer-core" ] || { echo "make web-test-deps first"; exit 1; }

echo "== bytes fetched by the page"
total_raw=0
total_gz=0
for f in index.html sirvetu-store.js sirvetu-page.js sirvetu.js sirvetu.wasm sirvetu.data manifest.webmanifest icon-32.png; do
    raw=$(stat -c %s "$page/$f")
    gz=$(gzip -9 -c "$page/$f" | wc -c)
    total_raw=$((total_raw + raw))
    total_gz=$((total_gz + gz))
    printf "   %-16s %8d raw %8d gzip\n" "$f" "$raw" "$gz"
done
printf "   %-16s %8d raw %8d gzip (%.1f %% of 1 MB)\n" total "$total_raw" "$total_gz" \
    "$(awk -v g="$total_gz" 'BEGIN { print g / 10000 }')"

echo "== headless chromium"
node "$here/bench/web_page.mjs" "$page" "$seconds" 5 | while read -r line; do echo "   $line"; done

echo "== the native SDL build in the same menu"
game=$build/sirvetu
for tool in Xvfb xdotool; do
    command -v "$tool" > /dev/null || { echo "   needs $tool"; exit 0; }
done
work=$(mktemp -d)
pids=()
# The game goes first, while its X server is still there to close on.
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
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
Xvfb -displayfd 3 -noreset -screen 0 640x480x24 -nolisten tcp 3> "$work/display" 2> /dev/null &
pids+=($!)
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
export DISPLAY=:$(cat "$work/display") SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} XDG_CONFIG_HOME=$work/config
"$game" --seed 1205 --save-dir "$work/saves" > /dev/null 2>&1 &
player=$!
pids=("$player" "${pids[@]}")
sleep 2
for _ in 1 2; do
    xdotool key space
    sleep 1.2
done
sleep 3
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2> /dev/null | awk '{ s += $1 } END { printf "%d", s }'; }
c0=$(cpu_ns "$player")
sleep "$seconds"
c1=$(cpu_ns "$player")
awk -v c=$((c1 - c0)) -v s="$seconds" 'BEGIN { printf "   sirvetu (SDL)   %5.2f %% of a core over %d s\n", c / s / 1e7, s }'
