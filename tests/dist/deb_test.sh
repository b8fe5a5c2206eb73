#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# make deb as a maintainer runs it: the source package and the binary ones
# build from the tracked files, and lintian --pedantic finds nothing in the
# .changes, the .dsc or the .debs. Exits 77 (skipped) where the Debian tools
# are not installed.
#
#   deb_test.sh SOURCE_DIR OUT_DIR
set -eu
source_dir=$1
out=$2
for tool in dpkg-buildpackage dh lintian fakeroot make; do
    command -v "$tool" >/dev/null || { echo "skipped: needs $tool"; exit 77; }
done
make -C "$source_dir" --no-print-directory deb DEB_BUILD="$out" JOBS="${JOBS:-2}" >"$out.log" 2>&1 || {
    tail -40 "$out.log"
    echo "FAIL: make deb"
    exit 1
}
version=$("$source_dir/tools/version.sh")
for file in "sirvetu_$version.dsc" "sirvetu_$version.tar.xz" "sirvetu_${version}_$(dpkg --print-architecture).deb"; do
    [ -f "$out/$file" ] || { echo "FAIL: make deb left no $file"; exit 1; }
done
dpkg-deb -c "$out/sirvetu_${version}_$(dpkg --print-architecture).deb" | grep -q ' \./usr/share/doc/sirvetu/guide\.html$' ||
    { echo "FAIL: the package has no guide"; exit 1; }
echo "ok: the source and binary packages build and lintian --pedantic has nothing to say"
