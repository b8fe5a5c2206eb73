#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Plays every script of docs/scripts/ headless, once in Estonian and once in
# English, and writes its screenshots into OUTDIR/et and OUTDIR/en (OUTDIR is
# docs/images/ by default), with the numbered county map that
# sirvetu-docs-map, built beside the program, draws. Each script names its seed on a line
# "# seed N"; every run starts on a fresh save folder, so the slot list and the
# autosave of the player who runs it change nothing.
# Usage: tools/make-docs.sh PROGRAM [OUTDIR]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
program=$1
out=${2:-$here/docs/images}
mkdir -p "$out"
saves=$(mktemp -d)
trap 'rm -rf "$saves"' EXIT
for lang in et en; do
    mkdir -p "$out/$lang"
    for script in "$here"/docs/scripts/*.txt; do
        seed=$(sed -n 's/^# seed \([0-9][0-9]*\)$/\1/p' "$script" | head -n 1)
        if [ -z "$seed" ]; then
            echo "$script: no \"# seed N\" line" >&2
            exit 2
        fi
        rm -rf "$saves/save"
        "$program" --headless --script "$script" --shots "$out/$lang" --seed "$seed" --save-dir "$saves/save" \
            --lang "$lang"
        echo "$lang/$(basename "$script"): $(grep -c '^shot ' "$script") screenshots"
    done
    "$(dirname "$program")/sirvetu-docs-map" "$(dirname "$program")/data" "$lang" "$out/$lang/county-map.png"
    echo "$lang/county-map.png"
done
