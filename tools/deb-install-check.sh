#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The package as Debian would try it and as a user gets it. `make deb` here
# (source and binary, lintian-clean), then on a minimal Debian 12 made with
# debootstrap from this machine's own apt mirror:
# - autopkgtest runs debian/tests on the built package in a throw-away copy of
#   the root (the chroot virt server), as an ordinary user made for it;
# - in another copy, `apt-get install ./sirvetu_*.deb` brings in only what the
#   package depends on; an ordinary user plays the first month headless from a
#   login shell in their home; the installed desktop entry's program resolves
#   and runs for that user and for root; the desktop entry, AppStream file and
#   man page pass desktop-file-validate, appstreamcli and man.
# Prints each check with its time and ends with the number that failed.
# Needs root, debootstrap, autopkgtest and the network to the mirror (make
# deb-check installs the tools first). Not run by CI: it takes minutes.
#
#   tools/deb-install-check.sh [WORK_DIR]     (default /var/tmp/sirvetu-deb)
#
# JOBS (default 6) is handed to make deb.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/var/tmp/sirvetu-deb}
user=player

. "$here/tools/debian-root.sh"

freshWorkDir "$work"
root=$work/root
started=$(date +%s)
now() { echo "$(($(date +%s) - started)) s"; }

failed=0
check() {
    if [ "$1" -eq 0 ]; then
        echo "   ok    $2"
    else
        echo "   FAIL  $2"
        failed=$((failed + 1))
    fi
}

echo "== make deb"
set +e
make -C "$here" deb JOBS="$jobs" DEB_BUILD="$work/deb" >"$work/deb.log" 2>&1
code=$?
set -e
check $code "make deb: the source and binary packages build, lintian --pedantic has nothing to say"
if [ "$code" -ne 0 ]; then
    tail -20 "$work/deb.log"
    exit 1
fi
deb=$(ls "$work"/deb/sirvetu_*_*.deb | grep -v dbgsym)
dsc=$(ls "$work"/deb/sirvetu_*.dsc)
echo "   $(basename "$deb"): $(dpkg-deb -f "$deb" Depends) ($(now))"

minimalRoot "$work/base" "$work/debootstrap.log"
echo "   minimal root ($(now))"

echo "== autopkgtest $(basename "$dsc") $(basename "$deb") in a throw-away root"
cp -a "$work/base" "$work/autopkgtest-root"
mountSystem "$work/autopkgtest-root"
set +e
autopkgtest --user=tester --setup-commands="useradd -m tester" --output-dir="$work/autopkgtest" \
    "$dsc" "$deb" -- chroot "$work/autopkgtest-root" >"$work/autopkgtest.log" 2>&1
code=$?
set -e
sed -n '/^first-month \|^sdl-title /p' "$work/autopkgtest/summary" 2>/dev/null | sed 's/^/     /'
check $code "autopkgtest passes debian/tests ($(now))"
[ "$code" -eq 0 ] || tail -30 "$work/autopkgtest.log"

cp -a "$work/base" "$root"
mountSystem "$root"

inRoot() {
    chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        HOME=/root TERM=dumb DEBIAN_FRONTEND=noninteractive /bin/sh -c "$*"
}
# A login shell of the user: their home, their PATH (with /usr/games), and no
# XDG variables, as from a console login.
asUser() {
    chroot "$root" /bin/su -l "$user" -c "$*"
}
installed() { inRoot "dpkg-query -W -f='\${Package}\n'" | sort; }

echo "== apt-get install ./$(basename "$deb")"
cp "$deb" "$root/tmp/"
installed >"$work/before.txt"
set +e
inRoot "apt-get update -qq && cd /tmp && apt-get install -y ./$(basename "$deb")" >"$work/install.log" 2>&1
code=$?
set -e
check $code "apt-get install ./$(basename "$deb")"
[ "$code" -eq 0 ] || tail -20 "$work/install.log"
installed >"$work/after.txt"
echo "   apt brought in: $(comm -13 "$work/before.txt" "$work/after.txt" | tr '\n' ' ')"

echo "== the first month as $user, from a login shell in the home folder"
inRoot "useradd -m -s /bin/sh $user"
home=$root/home/$user
# January as the first-year replay plays it: 150 men join, 100 are bought,
# and the month ends; the script's end closes the game.
cat >"$home/first-month.txt" <<'EOF'
key Space
wait 1000
key Space
wait 1000
key Enter
key Right 150
key Down 3
key Enter
key Down 2
key Enter
key Right 100
key Down 5
key Enter
state february.json
EOF
mkdir "$home/shots"
inRoot "chown -R $user: /home/$user"
# From here each check counts; none ends the run.
set +e
asUser "command -v sirvetu; sirvetu --headless --script first-month.txt --shots shots --seed 1205" \
    >"$work/play.log" 2>&1
code=$?
sed 's/^/     /' "$work/play.log"
check $code "sirvetu --headless through January 1205 exits with 0"
state=$home/shots/february.json
month=$(grep -o '"month":[0-9]*' "$state" 2>/dev/null | head -1 | cut -d: -f2)
year=$(grep -o '"year":[0-9]*' "$state" 2>/dev/null | head -1 | cut -d: -f2)
[ "${month:-}" = 2 ] && [ "${year:-}" = 1205 ]
check $? "the state after the month's end: month ${month:-?} of ${year:-?}, February"
saves=$home/.local/share/sirvetu
asUser "stat -c '%A %U %s %n' .local/share/sirvetu/*" | sed 's/^/     /'
[ -s "$saves/SEISUD.VRK" ] && [ "$(asUser "stat -c %U .local/share/sirvetu/SEISUD.VRK")" = "$user" ]
check $? "the saved-game file is in ~/.local/share/sirvetu, the user's own"
[ -s "$saves/autosave.vrk" ]
check $? "the month's end wrote autosave.vrk beside it"

echo "== the desktop entry's program, for $user and for root"
exec=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/ee.sirvetu.Sirvetu.desktop")
echo "     Exec=$exec"
out=$(asUser "command -v '$exec' && '$exec' --version" 2>&1)
check $? "resolves and runs from $user's login shell: $(echo $out)"
out=$(inRoot "command -v '$exec' && '$exec' --version" 2>&1)
check $? "resolves and runs from root's PATH: $(echo $out)"

echo "== the installed files"
inRoot "apt-get install -y --no-install-recommends desktop-file-utils appstream man-db" >"$work/tools.log" 2>&1
check $? "apt-get install desktop-file-utils appstream man-db"
out=$(inRoot "desktop-file-validate /usr/share/applications/ee.sirvetu.Sirvetu.desktop" 2>&1)
check $? "desktop-file-validate /usr/share/applications/ee.sirvetu.Sirvetu.desktop"
[ -n "$out" ] && echo "$out" | sed 's/^/     /'
out=$(inRoot "appstreamcli validate --no-net /usr/share/metainfo/ee.sirvetu.Sirvetu.metainfo.xml" 2>&1)
check $? "appstreamcli validate --no-net /usr/share/metainfo/ee.sirvetu.Sirvetu.metainfo.xml"
echo "$out" | sed 's/^/     /'
page=$(asUser "man -w sirvetu" 2>&1)
check $? "man -w sirvetu: $page"
first=$(asUser "MANWIDTH=80 man sirvetu 2>/dev/null | head -1")
[ -n "$first" ]
check $? "man sirvetu renders: $first"

echo "== $failed failed, $(now) in all; logs in $work"
exit "$failed"
