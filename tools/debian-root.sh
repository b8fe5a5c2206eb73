# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that try the project on a minimal Debian 12 made
# with debootstrap: what they need first, a root and its mounts, and the
# unmounting when they end, however they end.
mirror=http://deb.debian.org/debian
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

# debootstrap ROOT LOG: a minimal bookworm root, or the log's end and exit.
minimalRoot() {
    echo "== debootstrap --variant=minbase bookworm from $mirror"
    debootstrap --variant=minbase bookworm "$1" "$mirror" >"$2" 2>&1 || {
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
