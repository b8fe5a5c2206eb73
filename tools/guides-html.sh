#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The documents as they are installed: the player's guides docs/guide.md and
# docs/juhend.md as HTML pages, every picture they show, and the README with
# its links for this layout, all in OUT_DIR, which mirrors docs/ (the README's
# docs/main-screen.png is OUT_DIR/main-screen.png, a guide's images/en/… stays
# images/en/…). The build writes build/doc/ with it and installs that as
# share/doc/sirvetu; the Windows zip carries it as doc/ beside the program.
# Needs cmark-gfm, for GitHub's tables. Headings get GitHub's anchors, so the
# guides' tables of contents work as they do on the forge.
#
#   tools/guides-html.sh OUT_DIR
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: guides-html.sh OUT_DIR}
command -v cmark-gfm >/dev/null || {
    echo "guides-html.sh: cmark-gfm is missing (apt-get install cmark-gfm)" >&2
    exit 1
}
# The anchors lower-case and keep letters beyond ASCII, as GitHub's do.
LC_ALL=C.UTF-8
export LC_ALL
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# GitHub's anchor of a heading's HTML: the text without tags, lower case,
# only letters, digits, blanks, _ and -, each blank a -.
slug() {
    printf '%s\n' "$1" | sed -e 's/<[^>]*>//g' -e 's/&amp;/\&/g; s/&lt;/</g; s/&gt;/>/g; s/&quot;/"/g' \
        -e 's/.*/\L&/' -e 's/[^[:alnum:] _-]//g' -e 's/ /-/g'
}

# Copies the file a link of PAGE (in docs/) names, under the same path, or
# fails naming both.
copyLinked() {
    case $2 in
        *://* | /* | '#'* | mailto:*) return 0 ;;
    esac
    target=${2%%#*}
    [ -f "$root/docs/$target" ] || {
        echo "guides-html.sh: $1 links $target, which is not in docs/" >&2
        exit 1
    }
    mkdir -p "$out/$(dirname "$target")"
    cp "$root/docs/$target" "$out/$target"
}

page() {
    name=$1 lang=$2
    md=$root/docs/$name.md
    # Links to the other guide go to its page.
    cmark-gfm --extension table --extension autolink "$md" |
        sed -e 's/<a href="\([^":#/]*\)\.md">\1\.md</<a href="\1.md">\1.html</g' \
            -e 's/\(href="[^":#/]*\)\.md\([#"]\)/\1.html\2/g' >"$work/body"
    : >"$work/seen"
    while IFS= read -r line; do
        case $line in
            "<h"[1-6]">"*)
                level=$(printf '%s' "$line" | cut -c3)
                anchor=$(slug "$line")
                # A heading seen before gets -1, -2, … as on GitHub.
                n=$(grep -cFx "$anchor" "$work/seen" || true)
                echo "$anchor" >>"$work/seen"
                [ "$n" -eq 0 ] || anchor=$anchor-$n
                printf '<h%s id="%s">%s\n' "$level" "$anchor" "${line#<h?>}"
                ;;
            *) printf '%s\n' "$line" ;;
        esac
    done <"$work/body" >"$work/anchored"
    title=$(sed -n 's/^<h1[^>]*>\(.*\)<\/h1>$/\1/p' "$work/anchored" | head -n 1 | sed 's/<[^>]*>//g')
    {
        printf '<!DOCTYPE html>\n<html lang="%s">\n<head>\n<meta charset="utf-8">\n' "$lang"
        printf '<meta name="viewport" content="width=device-width, initial-scale=1">\n'
        printf '<title>%s</title>\n' "$title"
        cat <<'EOF'
<style>
body { max-width: 50em; margin: 1em auto; padding: 0 1em; font-family: sans-serif; line-height: 1.45; }
img { max-width: 100%; image-rendering: pixelated; }
table { border-collapse: collapse; }
th, td { border: 1px solid #999; padding: 0.2em 0.5em; vertical-align: top; }
code { background: #eee; }
</style>
</head>
<body>
EOF
        cat "$work/anchored"
        printf '</body>\n</html>\n'
    } >"$out/$name.html"
    for link in $(grep -o '\(src\|href\)="[^"]*"' "$out/$name.html" | sed 's/^[a-z]*="\(.*\)"$/\1/'); do
        case $link in
            *.html | *.html'#'*) ;;
            *) copyLinked "$name.md" "$link" ;;
        esac
    done
}

page guide en
page juhend et

# The README points into docs/, which is this folder, and at the guides'
# pages.
sed -e 's/\[docs\/\([^]]*\)\.md\](docs\/\1\.md)/[\1.html](\1.html)/g' -e 's/](docs\/\([^)]*\)\.md)/](\1.html)/g' \
    -e 's/](docs\//](/g' "$root/README.md" >"$out/README.md"
for link in $(grep -o '](docs/[^)]*)' "$root/README.md" | sed 's/^](docs\/\(.*\))$/\1/'); do
    case $link in
        *.md) ;;
        *) copyLinked README.md "$link" ;;
    esac
done
