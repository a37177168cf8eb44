#!/usr/bin/env bash
# Makes a clean Debian root of RELEASE (bookworm, trixie) for ARCHITECTURE (this machine's by default; another one
# runs under qemu-user's emulation, which needs its binfmt handler: ensure_emulation) with mmdebstrap, once per
# machine, from the mirror the machine's own apt uses, and keeps it as a gzipped tarball in ~/.cache/nolvar (the form
# piuparts takes as its base). The root is debootstrap's minbase, merged /usr as Debian installs it (the same
# packages; mmdebstrap makes it in a quarter of the time, about 30 s here, and leaves apt's downloads out of it).
# Prints the tarball's path.
#   scripts/debian-root.sh RELEASE [ARCHITECTURE]
set -euo pipefail
source "$(dirname "$0")/setup.sh"
source "$(dirname "$0")/root.sh"
[ $# -eq 1 ] || [ $# -eq 2 ] || {
    echo "usage: $0 RELEASE [ARCHITECTURE]" >&2
    exit 2
}
release=$1
architecture=${2:-$(dpkg --print-architecture)}
# This machine's own roots keep the names they always had.
name=$release
[ "$architecture" = "$(dpkg --print-architecture)" ] || name=$release-$architecture
cache="${XDG_CACHE_HOME:-$HOME/.cache}/nolvar"
tarball="$cache/debian-$name-minbase.tgz"
mkdir -p "$cache"

exec 9>"$cache/debian-$name-root.lock"
flock 9
if [ ! -f "$tarball" ]; then
    mirror=$(debian_mirror) || exit 1
    # mmdebstrap checks that this machine runs the architecture's programs (with arch-test) before it starts.
    [ "$architecture" = "$(dpkg --print-architecture)" ] || ensure_packages arch-test >&2
    echo "making a clean Debian $release root for $architecture with mmdebstrap (a minute or so, once)" >&2
    mmdebstrap --variant=minbase --architectures="$architecture" \
        --hook-dir=/usr/share/mmdebstrap/hooks/merged-usr "$release" "$tarball.part.tgz" "$mirror" \
        >"$cache/mmdebstrap-$name.log" 2>&1 || {
        tail -n 20 "$cache/mmdebstrap-$name.log" >&2
        rm -f "$tarball.part.tgz"
        echo "mmdebstrap of $release for $architecture failed" >&2
        exit 1
    }
    mv "$tarball.part.tgz" "$tarball"
fi
echo "$tarball"
