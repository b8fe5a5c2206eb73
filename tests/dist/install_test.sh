#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What make install stages under DESTDIR, for two prefixes (a plain one and
# one with a blank and a $ in it): the guides as HTML with every picture and
# page they link, the README whose links all land on installed files, the
# headings the guides' tables of contents point at, --help naming the
# installed guide, and a desktop entry whose Exec is the installed program's
# full path as the desktop entry's quoting wants it.
#
#   install_test.sh BUILD_DIR
set -euo pipefail

build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

fail() {
    echo "FAIL: $*"
    status=1
}

# Every relative link and picture of FILE (HTML or Markdown) is a file of the
# tree; every #anchor of an HTML page is an id in the page it points into.
links_land() {
    local file=$1 dir link target anchor
    dir=$(dirname "$file")
    case $file in
        *.html) links=$(grep -o '\(src\|href\)="[^"]*"' "$file" | sed 's/^[a-z]*="\(.*\)"$/\1/') ;;
        *) links=$(grep -o '](\([^)]*\))' "$file" | sed 's/^](\(.*\))$/\1/') ;;
    esac
    [ -n "$links" ] || fail "$file links nothing"
    for link in $links; do
        case $link in
            *://* | mailto:*) continue ;;
        esac
        target=${link%%#*}
        anchor=${link#"$target"}
        [ -n "$target" ] || target=$(basename "$file")
        [ -f "$dir/$target" ] || { fail "$file links $link, which is not installed"; continue; }
        # As a browser finds it: the anchor percent-decoded.
        anchor=$(printf '%b' "$(sed 's/%\([0-9A-Fa-f][0-9A-Fa-f]\)/\\x\1/g' <<< "${anchor#\#}")")
        if [ -n "$anchor" ]; then
            grep -qF "id=\"$anchor\"" "$dir/$target" || fail "$file links $link, which has no such heading"
        fi
    done
}

check_prefix() {
    local prefix=$1 stage=$work/stage-$2
    DESTDIR=$stage cmake --install "$build" --prefix "$prefix" > "$work/install-$2.log" 2>&1 ||
        { cat "$work/install-$2.log"; fail "cmake --install --prefix $prefix"; return; }
    local doc=$stage$prefix/share/doc/sirvetu
    for page in guide.html juhend.html README.md; do
        [ -f "$doc/$page" ] || { fail "$prefix: no $page in share/doc/sirvetu"; continue; }
        links_land "$doc/$page"
    done
    local pictures
    pictures=$(grep -ho 'src="[^"]*\.png"' "$doc/guide.html" "$doc/juhend.html" | sort -u | wc -l)
    [ "$pictures" -ge 40 ] || fail "$prefix: the guides show only $pictures pictures"

    local help
    help=$("$stage$prefix/bin/sirvetu" --help | grep "^The player's guide: " || true)
    [ "$help" = "The player's guide: $doc/guide.html" ] || fail "$prefix: --help says '$help'"

    local entry=$stage$prefix/share/applications/ee.sirvetu.Sirvetu.desktop
    local exec
    exec=$(sed -n 's/^Exec=//p' "$entry")
    [ "$exec" = "$3" ] || fail "$prefix: Exec=$exec, wanted Exec=$3"
    if command -v desktop-file-validate > /dev/null; then
        out=$(desktop-file-validate "$entry" 2>&1) && [ -z "$out" ] || fail "$prefix: desktop-file-validate: $out"
    fi
}

check_prefix /opt/sirvetu plain /opt/sirvetu/bin/sirvetu
# shellcheck disable=SC2016
check_prefix '/opt/my games/$irvetu' odd '"/opt/my games/\\$irvetu/bin/sirvetu"'

[ $status -eq 0 ] && echo "ok: the installed tree holds the guides, their pictures and a desktop entry that runs"
exit $status
