#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The game code reaches the machine only through the PC and the host (src/pc, src/host): no SDL, and no
# clock, random generator, console or file access of its own, so that a seed and
# a script replay a game exactly. The grep is the first stop; pc/forbidden.h,
# included last by every game source, makes the calls fail to compile.
# Usage: check_sources.sh [ROOT] (the checkout by default).
set -u
cd "${1:-$(dirname "$0")/..}" || exit 2
status=0
sdl=$(grep -rlE '#include *[<"]SDL' src --include='*.cpp' --include='*.h' | grep -v "^src/backends/sdl/" || true)
if [ -n "$sdl" ]; then
    echo "SDL included outside its backend: $sdl"
    status=1
fi
game="src/ui src/assets src/campaign src/actions src/battles src/options"
calls=$(grep -rnE '(^|[^a-zA-Z_:.>])(rand|srand|time|printf|fprintf|puts|fopen|getenv|system)\s*\(|std::(cout|cerr|ifstream|ofstream|fstream|rand|time|random_device|mt19937)|#include *<(fstream|iostream|cstdio|random|ctime|chrono)>' $game 2>/dev/null || true)
if [ -n "$calls" ]; then
    echo "game code calling the machine directly (use src/pc/ and src/host/):"
    echo "$calls"
    status=1
fi
# A lifted macro would let the call through again.
lifted=$(grep -rnE '^\s*#\s*undef' $game src/main.cpp 2>/dev/null || true)
if [ -n "$lifted" ]; then
    echo "game code lifting a forbidden name:"
    echo "$lifted"
    status=1
fi
for f in $(find $game -name '*.cpp' 2>/dev/null | sort) $(ls src/main.cpp 2>/dev/null); do
    last=$(grep -E '^\s*#\s*include' "$f" | tail -n 1)
    if ! [[ "$last" =~ ^\#include\ \"pc/forbidden\.h\" ]]; then
        echo "$f: its last include must be \"pc/forbidden.h\""
        status=1
    fi
done
[ $status -eq 0 ] && echo "sources keep to the platform seam"
exit $status
