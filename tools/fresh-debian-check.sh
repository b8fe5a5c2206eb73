#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The README's two commands on a Debian 12 that has nothing installed: a
# minimal root made with debootstrap, a clean clone of this checkout's HEAD
# copied into it, and each command run as root in a fresh root of its own.
# Prints each command's exit code and time; for the player's command also the
# time from its start to the game's first frame. Needs root, debootstrap and
# the network to this machine's own apt mirror. Not run by CI: it takes
# minutes.
#
#   tools/fresh-debian-check.sh [WORK_DIR]     (default /var/tmp/sirvetu-fresh)
#
# JOBS (default 6) is handed to make inside the roots.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/var/tmp/sirvetu-fresh}

. "$here/tools/debian-root.sh"

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }

freshWorkDir "$work"
t0=$(now)
minimalRoot "$work/base" "$work/debootstrap.log"
echo "   minimal root in $(seconds "$t0" "$(now)") s"

# A clean clone of what is committed here, not of the working files.
commit=$(git -C "$here" rev-parse HEAD)
git clone --quiet --no-checkout "$here" "$work/clone"
git -C "$work/clone" checkout --quiet "$commit"
echo "   clone of $commit"

# A fresh root with the clone in root's home and /proc and /dev mounted.
freshRoot() {
    root=$work/$1
    cp -a "$work/base" "$root"
    cp -a "$work/clone" "$root/root/sirvetu"
    mountSystem "$root"
}

# Runs a command in a root as root with a clean environment; its output goes
# to a log beside the root.
inRoot() {
    root=$work/$1
    shift
    chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        HOME=/root TERM=dumb JOBS="$jobs" /bin/sh -c "cd /root/sirvetu && $*"
}

checkMakeMissing() {
    if chroot "$work/$1" /bin/sh -c 'command -v make' >/dev/null 2>&1; then
        echo "   (make is already in the minimal root)"
    else
        echo "   make is not installed in the minimal root"
    fi
}

# The player's command. No display in the root: the game runs headless on a
# script whose first line takes a screenshot, at the first moment the game
# waits for input (the title), and whose end closes the game.
echo "== ./make.sh run, in a fresh root"
freshRoot run
checkMakeMissing run
# Someone who is not root gets the list and the command, and nothing runs.
cp -a "$work/clone" "$work/run/tmp/sirvetu"
set +e
chroot --userspec=65534:65534 "$work/run" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/tmp \
    /bin/sh -c 'cd /tmp/sirvetu && ./make.sh run' >"$work/run-as-user.log" 2>&1
code=$?
set -e
echo "   as an ordinary user: exit code $code, and it says:"
sed 's/^/     /' "$work/run-as-user.log"
rm -rf "$work/run/tmp/sirvetu"
printf 'shot first-frame.png\nkey Space\nwait 1000\nkey Space\nshot campaign.png\n' >"$work/run/root/first.txt"
mkdir "$work/run/root/shots"
t0=$(now)
set +e
inRoot run './make.sh run ARGS="--headless --script /root/first.txt --shots /root/shots --seed 1205"' \
    >"$work/run.log" 2>&1
code=$?
set -e
t1=$(now)
echo "   exit code $code, $(seconds "$t0" "$t1") s"
if [ -f "$work/run/root/shots/first-frame.png" ]; then
    first=$(stat -c %.9Y "$work/run/root/shots/first-frame.png")
    # The build folder's cache is written once the packages are in; the
    # program once it is built.
    built=$work/run/root/sirvetu/build
    echo "   packages installed and build configured after $(seconds "$t0" "$(stat -c %.9Y "$built/CMakeCache.txt")") s"
    echo "   game built after $(seconds "$t0" "$(stat -c %.9Y "$built/sirvetu")") s"
    echo "   first frame $(seconds "$t0" "$first") s after the command started"
else
    echo "   no first frame; the end of $work/run.log:"
    tail -20 "$work/run.log"
fi
testTools=""
for pkg in libgtest-dev libbenchmark-dev clang-format; do
    if inRoot run "dpkg-query -W -f='\${Status}' $pkg 2>/dev/null | grep -q 'install ok installed'"; then
        testTools="$testTools $pkg"
    fi
done
echo "   test tools installed by the player's command:${testTools:- none}"
echo "   test programs built: $(find "$work/run/root/sirvetu/build" -name 'test_*' -type f -perm -u+x | wc -l)"

echo "== ./make.sh test, in another fresh root"
freshRoot test
checkMakeMissing test
t0=$(now)
set +e
inRoot test './make.sh test' >"$work/test.log" 2>&1
code=$?
set -e
echo "   exit code $code, $(seconds "$t0" "$(now)") s"
grep -E 'tests passed|tests failed' "$work/test.log" | sed 's/^/   /'
[ "$code" -eq 0 ] || tail -40 "$work/test.log"
echo "== logs in $work"
