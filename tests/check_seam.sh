#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The seam under the platform layer runs one way: backends are reached only
# from src/platform/, a backend sees neither the graphics nor the input
# module, and game code keeps out of the layer's inner headers.
set -u
cd "$(dirname "$0")/.."
status=0
complain() {
    echo "$1"
    echo "$2"
    status=1
}
found=$(grep -rnE '#include *"platform/(sdl|headless|backends)/' src tests bench tools \
    --include='*.cpp' --include='*.h' | grep -v '^src/platform/' || true)
[ -z "$found" ] || complain "a backend's header included outside src/platform/:" "$found"
found=$(grep -rnE 'make[A-Za-z]*Backend|SdlBackend|HeadlessBackend' src tests bench tools \
    --include='*.cpp' --include='*.h' | grep -v '^src/platform/' || true)
[ -z "$found" ] || complain "a backend named outside src/platform/:" "$found"
found=$(grep -rnE '#include *"platform/(graphics|input)\.h"' src/platform/sdl src/platform/headless || true)
[ -z "$found" ] || complain "a backend reaching past the seam into the layer:" "$found"
found=$(grep -rnE '#include *"platform/(backend|layer_internal|testing|trace_internal)\.h"' src \
    --include='*.cpp' --include='*.h' | grep -v '^src/platform/' || true)
[ -z "$found" ] || complain "game code including the platform's inner or test headers:" "$found"
[ $status -eq 0 ] && echo "the platform seam runs one way"
exit $status
