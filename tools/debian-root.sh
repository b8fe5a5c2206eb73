# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that try the project on a minimal Debian 12 made
# with debootstrap: what they need first, a root and its mounts, and the
# unmounting when they end, however they end.
jobs=${JOBS:-6}

if [ "$(id -u)" -ne 0 ]; then
    echo "Run as root: sudo $0 $*" >&2
    exit 1
fi
command -v debootstrap >/dev/null || {
    echo "Needs debootstrap: apt-get install -y debootstrap" >&2
    exit 1
}

mounted=""
cleanup() {
    for m in $mounted; do umount -l "$m" 2>/dev/null || true; done
}
trap cleanup EXIT INT TERM

# An empty work folder. Never one with something still mounted in it (a
# bound /dev): deleting it would reach into the machine's own.
freshWorkDir() {
    if grep -q " $1/" /proc/mounts; then
        echo "Something is still mounted under $1; unmount it first." >&2
        exit 1
    fi
    rm -rf "$1"
    mkdir -p "$1"
}

# The mirror of bookworm's main packages and the keyring that signs it, from
# this machine's own apt sources (deb822 .sources files first, then
# one-line .list files), as a user's machine has them: "URI KEYRING", the
# keyring empty when the source names none.
machineMirror() {
    {
        for f in /etc/apt/sources.list.d/*.sources; do
            [ -f "$f" ] && awk '
                function flush() {
                    if (deb && suite && main && uri != "") print uri, keys
                    deb = suite = main = 0; uri = keys = ""
                }
                /^[ \t]*$/ { flush(); next }
                /^Types:/ { for (i = 2; i <= NF; i++) if ($i == "deb") deb = 1 }
                /^URIs:/ { uri = $2 }
                /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == "bookworm") suite = 1 }
                /^Components:/ { for (i = 2; i <= NF; i++) if ($i == "main") main = 1 }
                /^Signed-By:/ { keys = $2 }
                END { flush() }' "$f"
        done
        for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
            [ -f "$f" ] && awk '
                $1 != "deb" { next }
                {
                    keys = ""; i = 2
                    if ($2 ~ /^\[/) {
                        for (; i <= NF; i++) {
                            if ($i ~ /signed-by=/) { keys = $i; sub(/.*signed-by=/, "", keys); sub(/\]$/, "", keys) }
                            if ($i ~ /\]$/) { i++; break }
                        }
                    }
                    uri = $i; suite = $(i + 1)
                    for (j = i + 2; j <= NF; j++) if ($j == "main" && suite == "bookworm") { print uri, keys; exit }
                }' "$f"
        done
    } | head -n 1
}

# debootstrap ROOT LOG: a minimal bookworm root from the machine's mirror, or
# the log's end and exit.
minimalRoot() {
    set -- "$1" "$2" $(machineMirror)
    if [ -z "${3:-}" ]; then
        echo "No bookworm main source in this machine's apt sources to take the mirror from." >&2
        exit 1
    fi
    echo "== debootstrap --variant=minbase bookworm from $3${4:+, keyring $4}"
    debootstrap --variant=minbase ${4:+--keyring="$4"} bookworm "$1" "$3" >"$2" 2>&1 || {
        tail -20 "$2"
        exit 1
    }
}

# The network's names, /proc and /dev in ROOT, unmounted at the end. A
# network that reaches the outside through a proxy of its own certificate
# needs that certificate in the root too: the local ones go along, and the
# root's ca-certificates takes them in when apt installs it.
mountSystem() {
    cp /etc/resolv.conf "$1/etc/resolv.conf"
    if ls /usr/local/share/ca-certificates/*.crt >/dev/null 2>&1; then
        mkdir -p "$1/usr/local/share/ca-certificates"
        cp /usr/local/share/ca-certificates/*.crt "$1/usr/local/share/ca-certificates/"
    fi
    mount -t proc proc "$1/proc" && mounted="$1/proc $mounted"
    mount --bind /dev "$1/dev" && mounted="$1/dev $mounted"
    mount --bind /dev/pts "$1/dev/pts" && mounted="$1/dev/pts $mounted"
}
