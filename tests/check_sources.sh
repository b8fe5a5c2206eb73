#!/usr/bin/env bash
# The game code reaches the machine only through src/platform/: no SDL, and no
# clock, random generator, console or file access of its own, so that a seed and
# a script replay a game exactly.
set -u
cd "$(dirname "$0")/.."
status=0
sdl=$(grep -rlE '#include *[<"]SDL' src --include='*.cpp' --include='*.h' | grep -v '^src/platform/' || true)
if [ -n "$sdl" ]; then
    echo "SDL included outside src/platform: $sdl"
    status=1
fi
game="src/ui src/assets src/campaign src/actions src/battles src/options"
calls=$(grep -rnE '(^|[^a-zA-Z_:.>])(rand|srand|time|printf|fprintf|puts|fopen|getenv|system)\s*\(|std::(cout|cerr|ifstream|ofstream|fstream|rand|time|random_device|mt19937)|#include *<(fstream|iostream|cstdio|random|ctime|chrono)>' $game 2>/dev/null || true)
if [ -n "$calls" ]; then
    echo "game code calling the machine directly (use src/platform/):"
    echo "$calls"
    status=1
fi
[ $status -eq 0 ] && echo "sources keep to the platform seam"
exit $status
