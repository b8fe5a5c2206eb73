#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Copies the project's source into DEST: in a git checkout the files git
# tracks or would (a new file not yet added goes along, and an uncommitted
# change), as they are in the working tree, and nothing that .gitignore
# leaves out: no build folder, no node_modules. Elsewhere everything but the
# build folders.
# Usage: tools/source-tree.sh DEST
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
dest=${1:?usage: source-tree.sh DEST}
mkdir -p "$dest"
cd "$root"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    # A tracked file deleted in the working tree is left out.
    git ls-files -z --cached --others --exclude-standard | xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done; true' - |
        tar --null -T - -cf - | tar -C "$dest" -xf -
else
    tar --exclude='./build' --exclude='./build-*' --exclude='node_modules' -cf - . | tar -C "$dest" -xf -
fi
