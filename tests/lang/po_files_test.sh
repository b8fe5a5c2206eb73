#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The committed template is what xgettext extracts from the sources today, and
# every translation passes msgfmt --check and lacks no text of the template.
# Skipped (77) where gettext is not installed.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
command -v xgettext >/dev/null && command -v msgfmt >/dev/null && command -v msgcmp >/dev/null || exit 77
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$root/tools/make-pot.sh" "$scratch/sirvetu.pot" 2>/dev/null
if ! cmp -s "$scratch/sirvetu.pot" "$root/po/sirvetu.pot"; then
    echo "FAIL: po/sirvetu.pot is not what the sources give; run make pot:"
    diff "$root/po/sirvetu.pot" "$scratch/sirvetu.pot" || true
    exit 1
fi
for po in "$root"/po/*.po; do
    msgfmt --check -o /dev/null "$po"
    # Every text of the template is in the translation, translated and not fuzzy.
    msgcmp "$po" "$root/po/sirvetu.pot"
    fuzzy=$(msgattrib --only-fuzzy --no-obsolete "$po" | grep -c '^msgid' || true)
    empty=$(msgattrib --untranslated --no-obsolete "$po" | grep -c '^msgid' || true)
    if [ "$fuzzy" -gt 0 ] || [ "$empty" -gt 0 ]; then
        echo "FAIL: $po has $fuzzy fuzzy and $empty untranslated texts"
        exit 1
    fi
done
echo "ok: the template is current and every translation is complete"
