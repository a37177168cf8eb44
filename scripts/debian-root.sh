#!/usr/bin/env bash
# Makes a clean Debian root of RELEASE (bookworm, trixie) with debootstrap, once per machine, from the mirror the
# machine's own apt uses, and keeps it as a gzipped tarball in ~/.cache/nolvar (the form piuparts takes as its
# base). Prints the tarball's path.
#   debian_root.sh RELEASE
set -euo pipefail
source "$(dirname "$0")/root.sh"
[ $# -eq 1 ] || {
    echo "usage: $0 RELEASE" >&2
    exit 2
}
release=$1
cache="${XDG_CACHE_HOME:-$HOME/.cache}/nolvar"
tarball="$cache/debian-$release-minbase.tgz"
mkdir -p "$cache"

exec 9>"$cache/debian-$release-root.lock"
flock 9
if [ ! -f "$tarball" ]; then
    mirror=$(debian_mirror) || exit 1
    staging="$cache/debian-$release-staging"
    # debootstrap's root holds only its own device nodes; nothing is mounted in it.
    rm -rf --one-file-system "$staging"
    echo "making a clean Debian $release root with debootstrap (about 2 minutes, once)" >&2
    debootstrap --variant=minbase "$release" "$staging" "$mirror" >"$cache/debootstrap-$release.log" 2>&1 || {
        tail -n 20 "$cache/debootstrap-$release.log" >&2
        echo "debootstrap of $release failed" >&2
        exit 1
    }
    tar -C "$staging" -czf "$tarball.part" .
    mv "$tarball.part" "$tarball"
    rm -rf --one-file-system "$staging"
fi
echo "$tarball"
