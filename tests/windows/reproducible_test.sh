#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build made again from clean, SDL2 included, gives the same
# zip, installer and programs to the byte as the build the suite made.
#
#   reproducible_test.sh FIRST_OUT SECOND_OUT SOURCE_DIR VERSION
#
# FIRST_OUT is a finished windows-build.sh folder; SECOND_OUT is made anew
# (from the source package FIRST_OUT downloaded) and removed when the two
# agree. GNU ld orders the imports by the import libraries' paths, so the two
# folders should both lie in the checkout, where /usr sorts the same against
# either. Exits 77 where the cross tools are missing.
set -euo pipefail
first=$(realpath "$1")
second=$(realpath -m "$2")
source_dir=$(realpath "$3")
name=sirvetu-$4-win64

[ -f "$first/$name.zip" ] || { echo "FAIL: no $first/$name.zip"; exit 1; }
rm -rf "$second"
mkdir -p "$second/sdl2-source"
cp "$first"/sdl2-source/*.dsc "$first"/sdl2-source/*.tar.* "$second/sdl2-source/"
start=$(date +%s)
code=0
"$source_dir/tools/windows-build.sh" "$second" > "$second.log" 2>&1 || code=$?
[ "$code" -eq 77 ] && { echo "skipped: $(tail -n 1 "$second.log")"; exit 77; }
[ "$code" -eq 0 ] || { echo "FAIL: the second build ended with $code"; tail -n 20 "$second.log"; exit 1; }
echo "the second build from clean: $(($(date +%s) - start)) s"

status=0
for file in "$name.zip" "$name-setup.exe"; do
    cmp -s "$first/$file" "$second/$file" || { echo "FAIL: $file differs"; status=1; }
done
while IFS= read -r -d '' file; do
    rel=${file#"$first/$name/"}
    cmp -s "$file" "$second/$name/$rel" || { echo "FAIL: $rel differs: $(cmp "$file" "$second/$name/$rel" | head -n 1)"; status=1; }
done < <(find "$first/$name" -type f -print0)
[ $status -eq 0 ] || exit 1
rm -rf "$second" "$second.log"
echo "ok: the zip, the installer and every file in them are the same"
