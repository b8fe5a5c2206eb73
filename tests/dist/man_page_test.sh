#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The man page, as man and mandoc read it.
#
#   man_page_test.sh DIST_DIR PROGRAM VERSION lint
#       mandoc -T lint has nothing to say, not even about style; exits 77
#       (skipped) when mandoc is not installed.
#   man_page_test.sh DIST_DIR PROGRAM VERSION render
#       man -l formats it without a warning, and the Estonian words come out
#       with their letters; exits 77 when man is not installed.
#   man_page_test.sh DIST_DIR PROGRAM VERSION options
#       it describes exactly the options and the exit codes of PROGRAM --help,
#       and names the build's version.
set -euo pipefail

dist_dir=$1
program=$2
version=$3
case=$4

page=$dist_dir/sirvetu.6
status=0

fail() {
    echo "FAIL: $*"
    status=1
}

need() {
    command -v "$1" > /dev/null || { echo "skipped: needs $1"; exit 77; }
}

lint() {
    need mandoc
    local out
    if ! out=$(mandoc -T lint -W style "$page" 2>&1) || [ -n "$out" ]; then
        fail "mandoc -T lint:"
        echo "$out"
    fi
}

render() {
    need man
    local work
    work=$(mktemp -d)
    trap 'rm -rf "$work"' RETURN
    # man-db formats in the reader's locale; C.UTF-8 is in every Debian.
    if ! LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" > "$work/out" 2> "$work/err" || [ -s "$work/err" ]; then
        fail "man -l:"
        cat "$work/err"
    fi
    grep -q '^NAME' "$work/out" || fail "man -l shows no NAME section"
    # Words with a letter outside ASCII, as they stand in the page. A line may
    # break inside a quoted text or hyphenate a word (U+2010), so the
    # rendering is read as one line.
    local word words
    words=$(LC_ALL=C grep -oE '[A-Za-z]*([^ -~[:space:]]+[A-Za-z]*)+' "$page" | sort -u)
    [ -n "$words" ] || fail "the page has no Estonian letters to check"
    perl -0pe 's/\xe2\x80\x90\n\s*//g; s/\s+/ /g' "$work/out" > "$work/flat"
    for word in $words; do
        LC_ALL=C.UTF-8 grep -qF "$word" "$work/flat" || fail "man -l does not show '$word'"
    done
}

options() {
    local help
    help=$("$program" --help)
    local in_help in_page
    in_help=$(grep -oE -- '--[a-z][a-z-]*' <<< "$help" | sort -u)
    in_page=$(sed -n 's/^\.It Fl \\-\([a-z\\-]*\).*/--\1/p' "$page" | sed 's/\\-/-/g' | sort -u)
    [ "$in_page" = "$in_help" ] || fail "options: --help and the page differ:
$(diff <(echo "$in_help") <(echo "$in_page") | grep '^[<>]')"

    local codes_help codes_page
    codes_help=$(sed -n '/^exit codes:/,$s/^  \([0-9]\+\)  .*/\1/p' <<< "$help")
    codes_page=$(sed -n '/^\.Sh EXIT STATUS/,/^\.Sh/s/^\.It \([0-9]\+\)$/\1/p' "$page")
    [ -n "$codes_help" ] || fail "--help lists no exit codes"
    [ "$codes_page" = "$codes_help" ] || fail "exit codes: --help has $(echo $codes_help), the page $(echo $codes_page)"

    local os
    os=$(sed -n 's/^\.Os //p' "$page")
    [ "$os" = "Sirvetu $version" ] || fail "the page is of '$os', the build is Sirvetu $version"
}

case $case in
    lint) lint ;;
    render) render ;;
    options) options ;;
    *)
        echo "unknown case $case"
        exit 2
        ;;
esac
[ $status -eq 0 ] && echo "ok: $case"
exit $status
