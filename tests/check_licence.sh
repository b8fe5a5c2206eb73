#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file of the project says its licence in its first two lines.
# Usage: check_licence.sh [ROOT] (the checkout by default).
set -u
cd "${1:-$(dirname "$0")/..}" || exit 2
status=0
files=$(find src tests tools bench -type f 2>/dev/null \( -name '*.cpp' -o -name '*.h' -o -name '*.sh' -o -name CMakeLists.txt \) \
    -not -path '*/golden/*' -not -path '*/scripts/*' -not -path '*/node_modules/*' | sort)
for f in $files CMakeLists.txt Makefile make.sh .ci/run; do
    [ -e "$f" ] || continue
    if ! head -n 2 "$f" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later'; then
        echo "$f: no SPDX-License-Identifier line at its top"
        status=1
    fi
done
[ $status -eq 0 ] && echo "every source file carries its licence"
exit $status
