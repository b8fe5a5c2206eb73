#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The project's version, for scripts: the newest entry of debian/changelog,
# read as cmake/release.cmake reads it for the build.
# Usage: tools/version.sh [SOURCE_DIR]
set -eu
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
version=$(sed -n '1s/^sirvetu (\([0-9.]*\)) .*/\1/p' "$root/debian/changelog")
if [ -z "$version" ]; then
    echo "version.sh: $root/debian/changelog does not start with a sirvetu (N.N.N) entry" >&2
    exit 1
fi
echo "$version"
