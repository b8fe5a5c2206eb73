#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The seam under the PC runs one way: backends are reached only through the
# backend choice, a backend sees neither the graphics nor the input module,
# and game code keeps out of the PC's inner headers.
set -u
cd "$(dirname "$0")/.."
status=0
complain() {
    echo "$1"
    echo "$2"
    status=1
}
found=$(grep -rnE '#include *"backends/' src tests bench tools \
    --include='*.cpp' --include='*.h' | grep -vE '^(src|tests)/backends/' || true)
[ -z "$found" ] || complain "a backend's header included outside src/backends/:" "$found"
found=$(grep -rnE 'make[A-Za-z]+Backend|SdlBackend|HeadlessBackend' src tests bench tools \
    --include='*.cpp' --include='*.h' | grep -v '^src/backends/' | grep -v '^src/pc/' || true)
[ -z "$found" ] || complain "a backend named outside src/backends/:" "$found"
found=$(grep -rnE '#include *"pc/(graphics|keyboard|mouse)\.h"' src/backends || true)
[ -z "$found" ] || complain "a backend reaching past the seam into the PC:" "$found"
found=$(grep -rnE '#include *"pc/(backend|machine_internal|testing|trace_internal)\.h"' src \
    --include='*.cpp' --include='*.h' | grep -vE '^src/(pc|host|backends|program)/' || true)
[ -z "$found" ] || complain "game code including the PC's inner or test headers:" "$found"
[ $status -eq 0 ] && echo "the seam runs one way"
exit $status
