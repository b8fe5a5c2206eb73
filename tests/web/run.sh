#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The browser tests under ctest: run.sh PAGE_DIR GAME [TEST_FILE]. Exits 77
# (skipped) where the page, chromium, node or puppeteer-core is missing; `make
# test` builds the page and installs the rest first.
set -u
page=$1
game=$2
file=${3:-web_test.mjs}
here=$(cd "$(dirname "$0")" && pwd)
skip() {
    echo "skipped: $1"
    exit 77
}
[ -f "$page/index.html" ] && [ -f "$page/sirvetu.wasm" ] || skip "no page in $page (make web)"
command -v node >/dev/null 2>&1 || skip "no node"
[ -x "${CHROMIUM:-/usr/bin/chromium}" ] || skip "no chromium"
[ -d "$here/node_modules/puppeteer-core" ] || skip "no puppeteer-core (make web-test-deps)"
command -v convert >/dev/null 2>&1 || skip "no ImageMagick"
cd "$here" || exit 2
SIRVETU_PAGE=$page SIRVETU_GAME=$game exec node --test --test-reporter=tap "$file"
