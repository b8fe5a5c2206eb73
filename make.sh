#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The README's two commands for a machine that has nothing installed yet, not
# even make:  ./make.sh run  and  ./make.sh test  (any other make goal or
# VARIABLE=value is passed on). As root it installs what the goal needs and
# hands over to make; anyone else is told what to install.
set -eu
cd "$(dirname "$0")"

# A package list of the Makefile, continuation lines joined.
packages() {
    awk -v name="$1" '
        $1 == name && $2 == "=" { on = 1; $1 = ""; $2 = "" }
        on { line = line " " $0; if (!sub(/\\$/, "", line)) exit }
        END { gsub(/\\/, "", line); print line }' Makefile
}

wanted=$(packages RUN_PACKAGES)
for goal in "$@"; do
    case $goal in
    run | build-game | deps-run | *=*) ;;
    windows) wanted="$wanted $(packages WINDOWS_PACKAGES)" ;;
    *) wanted="$wanted $(packages TEST_PACKAGES) $(packages WINDOWS_PACKAGES)" ;;
    esac
done
[ $# -eq 0 ] && wanted="$wanted $(packages TEST_PACKAGES) $(packages WINDOWS_PACKAGES)"

if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
    echo "This set-up is for Debian 12; install these packages by hand, then run make:" >&2
    echo "  $wanted" >&2
    exit 1
fi
tools/install-deps.sh $wanted
exec make "$@"
