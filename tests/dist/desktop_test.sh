#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop entry and the AppStream metadata, as a software centre reads them.
#
#   desktop_test.sh SOURCE_DIR DIST_DIR PROGRAM VERSION validate
#       desktop-file-validate and appstreamcli validate --no-net pass, without
#       a warning; exits 77 (skipped) when either is not installed.
#   desktop_test.sh SOURCE_DIR DIST_DIR PROGRAM VERSION agree
#       the two files name the same id, icon, program and categories as each
#       other and as the build, the newest release is the build's version and
#       date, the homepage and the screenshots (the README's) are there
#       exactly when debian/control names a Homepage, and every English text
#       has its Estonian.
#
# DIST_DIR holds the metainfo as the build writes it.
set -euo pipefail

source_dir=$1
dist_dir=$2
program=$3
version=$4
case=$5

id=ee.sirvetu.Sirvetu
desktop=$source_dir/dist/$id.desktop
metainfo=$dist_dir/$id.metainfo.xml
status=0

fail() {
    echo "FAIL: $*"
    status=1
}

same() {
    local what=$1 got=$2 wanted=$3
    [ "$got" = "$wanted" ] || fail "$what: '$got', wanted '$wanted'"
}

entry() {
    sed -n "s/^$1=//p" "$desktop"
}

# The text of every element NAME (with ATTRIBUTES, or none) on a line of its own.
element() {
    local name=$1 attributes=${2:-}
    sed -n "s|^ *<$name${attributes:+ $attributes}>\\([^<]*\\)</$name>\$|\\1|p" "$metainfo"
}

count() {
    grep -c "$1" "$metainfo" || true
}

validate() {
    local tool out
    for tool in desktop-file-validate appstreamcli; do
        command -v "$tool" > /dev/null || { echo "skipped: needs $tool"; exit 77; }
    done
    if ! out=$(desktop-file-validate "$desktop" 2>&1) || [ -n "$out" ]; then
        fail "desktop-file-validate:"
        echo "$out"
    fi
    # Older versions let a warning pass; none is wanted.
    if ! out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || grep -q '^[EW]:' <<< "$out"; then
        fail "appstreamcli validate --no-net:"
        echo "$out"
    fi
}

agree() {
    same "the metainfo's id" "$(element id)" "$id"
    same "the launchable" "$(element launchable 'type="desktop-id"')" "$id.desktop"
    same "the desktop entry's icon" "$(entry Icon)" "$id"
    same "the desktop entry's program" "$(entry Exec)" "$(basename "$program")"
    same "the metainfo's program" "$(element binary)" "$(basename "$program")"
    same "the metainfo's categories" "$(element category | paste -sd ';')" "$(entry Categories | sed 's/;$//')"
    same "the newest release" "$(sed -n 's/^ *<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -n 1)" "$version"

    local date
    date=$(sed -n '0,/^ -- /s/^ -- .*>  \(.*\)$/\1/p' "$source_dir/debian/changelog")
    same "the newest release's date" "$(sed -n 's/^ *<release version="[^"]*" date="\([^"]*\)".*/\1/p' "$metainfo" | head -n 1)" \
        "$(date -u -d "$date" +%Y-%m-%d)"

    local homepage published shown listed
    homepage=$(element url 'type="homepage"')
    published=$(sed -n 's/^Homepage: *//p' "$source_dir/debian/control")
    same "the homepage" "$homepage" "$published"
    listed=$(sed -n 's|^ *<image[^>]*>\([^<]*\)</image>$|\1|p' "$metainfo" | sort)
    shown=$(grep -o '^!\[[^]]*\]([^)]*)' "$source_dir/README.md" | sed 's/.*(\(.*\))/\1/' | sort)
    [ -n "$shown" ] || fail "the README shows no screenshots"
    if [ -n "$published" ]; then
        same "the screenshots" "$(sed "s|^${published%/}/||" <<< "$listed")" "$shown"
    else
        same "the screenshots of a project not yet published" "$listed" ""
    fi
    local picture
    for picture in $shown; do
        [ -f "$source_dir/$picture" ] || fail "the README's $picture is not in the source tree"
    done

    local item
    for item in name summary caption; do
        same "Estonian ${item}s" "$(count "<$item xml:lang=\"et\">")" "$(count "<$item>")"
    done
    same "Estonian paragraphs" "$(count '<p xml:lang="et">')" "$(count '<p>')"
    [ "$(entry 'Comment\[et\]')" ] || fail "the desktop entry has no Estonian comment"
}

case $case in
    validate) validate ;;
    agree) agree ;;
    *)
        echo "unknown case $case"
        exit 2
        ;;
esac
[ $status -eq 0 ] && echo "ok: $case"
exit $status
