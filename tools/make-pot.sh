#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Extracts every text the game draws into po/sirvetu.pot (or the file given).
# Locations name files without line numbers, and the creation date is left
# out, so the template changes only when a text does.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/po/sirvetu.pot}
cd "$root"
# Reports go where the project is published; debian/control names that place
# once there is one.
bugs=$(sed -n 's/^Homepage: *//p' debian/control)
files=$(find src -name '*.cpp' ! -path 'src/pc/*' ! -path 'src/host/*' ! -path 'src/backends/*' ! -path 'src/program/*' | LC_ALL=C sort)
# shellcheck disable=SC2086
xgettext --from-code=UTF-8 --language=C++ --keyword= --keyword=tr --keyword=trc:1c,2 \
    --keyword=N_ --keyword=NC_:1c,2 --add-comments=TRANSLATORS: --add-location=file \
    --package-name=sirvetu --msgid-bugs-address="$bugs" -o - $files |
    sed -e '/^"POT-Creation-Date:/d' \
        -e 's/^# SOME DESCRIPTIVE TITLE\.$/# The texts Sirvetu draws, in Estonian, as make pot extracts them./' \
        -e "s/^# Copyright (C) YEAR THE PACKAGE'S COPYRIGHT HOLDER$/# SPDX-License-Identifier: GPL-3.0-or-later/" \
        -e '/^# FIRST AUTHOR <EMAIL@ADDRESS>, YEAR\.$/d' \
        -e 's/^"Content-Type: text\/plain; charset=CHARSET\\n"$/"Content-Type: text\/plain; charset=UTF-8\\n"/' >"$out"
