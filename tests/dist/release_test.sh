#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The release follows Debian's files and nothing else: in a copy of the
# source, a new changelog entry as dch writes it and a Homepage in
# debian/control reach every place that names them once the copy is
# configured: CMake's project version, the program's --version (its compiled
# string), the metainfo's newest release and date, the man page, the
# scripts' version, the metainfo's homepage and screenshots, and the
# translations' address for reports. No other file of the source names the
# old version, except the replays, which name the program that recorded them.
#
#   release_test.sh SOURCE_DIR VERSION
set -euo pipefail

source_dir=$1
old=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

fail() {
    echo "FAIL: $*"
    status=1
}

same() {
    [ "$2" = "$3" ] || fail "$1: '$2', wanted '$3'"
}

copy=$work/source
"$source_dir/tools/source-tree.sh" "$copy"
new=9.8.7
homepage=https://example.org/sirvetu/
{
    printf 'sirvetu (%s) unstable; urgency=medium\n\n' "$new"
    printf '  * The fleet sails in winter too & the <Order> waits.\n\n'
    printf ' -- Mari Maasikas <mari@example.org>  Tue, 02 Mar 2027 10:00:00 +0100\n\n'
    cat "$source_dir/debian/changelog"
} > "$copy/debian/changelog"
sed -i "s|^Standards-Version:.*|&\nHomepage: $homepage|" "$copy/debian/control"

build=$work/build
cmake -S "$copy" -B "$build" -DSIRVETU_TESTS=OFF -DSIRVETU_BENCH=OFF > "$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; exit 1; }

same "CMake's project version" "$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")" "$new"
same "tools/version.sh" "$("$copy/tools/version.sh")" "$new"

# The string --version prints, from command_line.cpp compiled as the build
# compiles it.
command=$(grep -F '"command":' "$build/compile_commands.json" | grep -F 'src/program/command_line.cpp"' |
    sed -e 's/^ *"command": "//' -e 's/",$//' -e 's/\\\\/\x01/g' -e 's/\\"/"/g' -e 's/\x01/\\/g' \
        -e 's/ -o [^ ]*/ -o '"${work//\//\\/}"'\/command_line.o/')
[ -n "$command" ] || fail "no compile command for command_line.cpp"
(cd "$build" && eval "$command") || fail "command_line.cpp does not compile in the copy"
grep -qaF "sirvetu $new" "$work/command_line.o" || fail "--version does not say sirvetu $new"
grep -qaF "sirvetu $old" "$work/command_line.o" && fail "--version still says sirvetu $old"

metainfo=$build/dist/ee.sirvetu.Sirvetu.metainfo.xml
releases=$(sed -n 's/^ *<release version="\([^"]*\)" date="\([^"]*\)">$/\1 \2/p' "$metainfo" | paste -sd ' ')
same "the metainfo's releases" "$releases" \
    "$new 2027-03-02 $(sed -n '1s/^sirvetu (\([^)]*\)).*/\1/p' "$source_dir/debian/changelog") $(
        date -u -d "$(sed -n '0,/^ -- /s/^ -- .*>  //p' "$source_dir/debian/changelog")" +%Y-%m-%d)"
grep -qF '<li>The fleet sails in winter too &amp; the &lt;Order&gt; waits.</li>' "$metainfo" ||
    fail "the new entry is not the release's description"
same "the metainfo's homepage" "$(sed -n 's|^ *<url type="homepage">\(.*\)</url>$|\1|p' "$metainfo")" "$homepage"
same "the screenshots" "$(sed -n 's|^ *<image[^>]*>\(.*\)</image>$|\1|p' "$metainfo" | sort | paste -sd ' ')" \
    "$(grep -o '^!\[[^]]*\](docs/[^)]*)' "$copy/README.md" | sed "s|.*(\(.*\))|$homepage\1|" | sort | paste -sd ' ')"
if command -v appstreamcli > /dev/null; then
    out=$(appstreamcli validate --no-net "$metainfo" 2>&1) && ! grep -q '^[EW]:' <<< "$out" ||
        fail "the metainfo with a homepage does not validate: $out"
fi

page=$build/dist/sirvetu.6
same "the man page's .Os" "$(sed -n 's/^\.Os //p' "$page")" "Sirvetu $new"
same "the man page's .Dd" "$(sed -n 's/^\.Dd //p' "$page")" "March 2, 2027"

if command -v xgettext > /dev/null; then
    "$copy/tools/make-pot.sh" "$work/sirvetu.pot" 2> /dev/null
    grep -qF "\"Report-Msgid-Bugs-To: $homepage\\n\"" "$work/sirvetu.pot" ||
        fail "the translations' template does not send reports to the homepage"
fi

# Whatever names the version is made from the changelog, never written in.
left=$(cd "$copy" && grep -rlF -- "$old" . | sed 's|^\./||' |
    grep -vxE 'debian/changelog|.*\.rpl|tests/web/.*\.rec|src/program/replay_file\.h' || true)
[ -z "$left" ] || fail "files that name the version $old themselves: $left"
left=$(grep -rlF --exclude=CMakeCache.txt --exclude=ee.sirvetu.Sirvetu.metainfo.xml --exclude-dir=CMakeFiles \
    -- "$old" "$build" || true)
[ -z "$left" ] || fail "configured files that still name $old: $left"

[ $status -eq 0 ] && echo "ok: the release of a bumped changelog is everywhere"
exit $status
