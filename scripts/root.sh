#!/usr/bin/env bash
# Clean Debian roots to build packages and run checks in, made one way: debian-root.sh makes a release's minimal root
# once, kept unpacked in ~/.cache/nolvar (kept_root); a root with more packages is a layer prepared once over it and
# kept too (prepared_root); and every use sees such a stack through an overlay of its own (open_root, open_overlay),
# so it starts clean and leaves the kept layers as they were. Sourced by ./package, which cross-builds in one, and by
# the package and end-to-end tests, each of which runs in a mount and process namespace of its own
# (enter_own_namespace), so that every mount and every process it started goes when it ends, however it ends; the
# machine's own /dev, /usr and services are never reached. Run as a command, it mounts and unmounts overlays for
# callers in other languages (the end of this file).

nolvar_scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
nolvar_root=$(cd "$nolvar_scripts/.." && pwd)

say() { echo "${test_name:-package test}: $*"; }
fail() {
    echo "${test_name:-package test} FAILED: $*" >&2
    exit 1
}

# Says the calling script's usage and stops (status 2) unless its arguments fit USAGE, its arguments' names (those in
# brackets may be left out; a "..." in brackets takes any number more); then runs it in namespaces of its own.
#   enter_with_arguments "USAGE" "$@"
enter_with_arguments() {
    local usage=$1 word required=0 more=false
    shift
    for word in $usage; do
        case $word in
        \[*) [[ $word != *...* ]] || more=true ;;
        *) [[ $word != *...* ]] && required=$((required + 1)) || more=true ;;
        esac
    done
    if [ $# -lt "$required" ] || { ! $more && [ $# -gt "$(wc -w <<<"$usage")" ]; }; then
        echo "usage: $0 $usage" >&2
        exit 2
    fi
    enter_own_namespace "$@"
}

# Runs the calling script again in namespaces of its own, with the same arguments. Without root there are none: the
# script stops with the status 77, which CTest reports as skipped.
enter_own_namespace() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "${test_name:-$(basename "$0")} skipped: it needs root, for the mounts of its root and namespaces" >&2
        exit 77
    fi
    if [ -z "${NOLVAR_OWN_NAMESPACE:-}" ]; then
        export NOLVAR_OWN_NAMESPACE=1
        exec unshare --mount --propagation private --pid --fork --kill-child --mount-proc "$0" "$@"
    fi
}

# The mirror the machine's own apt uses.
debian_mirror() {
    local mirror
    mirror=$(sed -nE 's/^URIs:[[:space:]]*([^[:space:]]+).*/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null |
        grep -v security | head -n 1)
    [ -n "$mirror" ] || mirror=$(sed -nE 's/^deb[[:space:]]+([^[:space:]]+)[[:space:]]+[a-z]+[[:space:]].*/\1/p' \
        /etc/apt/sources.list 2>/dev/null | grep -v security | head -n 1)
    [ -n "$mirror" ] || fail "no Debian mirror found in the machine's apt sources"
    echo "$mirror"
}

# Every kept PREFIX-HASH folder (and one half made, and their marks), before a new one is made: only this prefix's,
# whose hash is 12 characters, as another name may begin with the same (NAME-tests).
#   remove_kept PREFIX
remove_kept() {
    local old
    for old in "$1-"????????????{,.staging}; do
        [ ! -d "$old" ] || rm -rf --one-file-system "$old"
    done
    rm -f "$1-"????????????.complete
}

# A fresh root of RELEASE (for ARCHITECTURE, this machine's by default) at WORK/root: an overlay over the kept clean
# root, its writes in WORK/upper, with the kernel's file systems a package install needs and a /dev of its own. Sets
# `root` and the trap that takes it down again (open_overlay).
#   open_root RELEASE WORK [ARCHITECTURE]
open_root() {
    local lower
    lower=$(kept_root "$1" ${3:+"$3"}) || exit 1
    open_overlay "$lower" "$2"
}

# The clean root of RELEASE for ARCHITECTURE, unpacked once from debian-root.sh's tarball and kept beside it; only
# ever a lower layer, never written to. Named for the tarball it came from, so a new tarball makes a new one.
#   kept_root RELEASE [ARCHITECTURE]
kept_root() {
    local k_tarball k_folder
    k_tarball=$("$nolvar_scripts/debian-root.sh" "$1" ${2:+"$2"}) || fail "no clean Debian $1 root"
    k_folder="${k_tarball%.tgz}-$(stat -c '%s %Y' "$k_tarball" | sha256sum | cut -c1-12)"
    exec 7>"${k_tarball%.tgz}.lock"
    flock 7
    if [ ! -f "$k_folder.complete" ]; then
        remove_kept "${k_tarball%.tgz}"
        mkdir -p "$k_folder.staging"
        tar -C "$k_folder.staging" -xzf "$k_tarball"
        mv "$k_folder.staging" "$k_folder"
        touch "$k_folder.complete"
    fi
    flock -u 7
    echo "$k_folder"
}

# What a root needs to install packages and run programs in it: no service may start, the machine's resolver,
# /proc, and a /dev of its own with the few devices apt, dpkg and an X server use.
mount_root() {
    local target=$1
    # Nothing in the root may start a service: the standard switch for that in a chroot.
    printf '#!/bin/sh\nexit 101\n' >"$target/usr/sbin/policy-rc.d"
    chmod 755 "$target/usr/sbin/policy-rc.d"
    cp /etc/resolv.conf "$target/etc/resolv.conf"
    mount -t proc proc "$target/proc"
    mount -t tmpfs -o mode=755,nosuid dev "$target/dev"
    local node name major minor
    for node in null:1:3 zero:1:5 full:1:7 random:1:8 urandom:1:9 tty:5:0; do
        IFS=: read -r name major minor <<<"$node"
        mknod -m 666 "$target/dev/$name" c "$major" "$minor"
    done
    mkdir "$target/dev/pts"
    # Shared memory anyone may use, as on a running system (libfaketime's semaphores live there).
    mkdir -m 1777 "$target/dev/shm"
    mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$target/dev/pts"
    ln -s pts/ptmx "$target/dev/ptmx"
    ln -s /proc/self/fd "$target/dev/fd"
}

# What mount_root mounted, and anything mounted below the root since, unmounted, deepest first.
unmount_root() {
    local target=$1 mount
    # -l, not -r: raw output writes a blank in a path as \x20, which would not match a target in "My Projects".
    while IFS= read -r mount; do
        umount -l "$mount" 2>/dev/null || true
    done < <(findmnt -ln -o TARGET | grep -F "$target/" | sort -r)
}

# A fresh overlay at WORK/root over the kept root LOWER (several, uppermost first, joined by ":"), with the kernel's
# file systems mount_root gives it; what is written in it goes to UPPER (WORK/upper by default). Sets `root` and
# the trap that closes it: on failure and on interruption too, the overlay and what is mounted in it go, and so do
# WORK/upper and the overlay's scratch folder; an UPPER given stays, to be a lower layer later.
#   open_overlay LOWER WORK [UPPER]
open_overlay() {
    overlay_work=$2
    overlay_upper=${3:-$2/upper}
    overlay_keep_upper=false
    [ -z "${3:-}" ] || overlay_keep_upper=true
    root="$overlay_work/root"
    trap close_overlay EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    # What a run that was killed left.
    rm -rf --one-file-system "$overlay_work/overlay"
    $overlay_keep_upper || rm -rf --one-file-system "$overlay_upper"
    mkdir -p "$overlay_upper" "$overlay_work/overlay" "$root"
    mount_overlay "$1" "$overlay_upper" "$overlay_work/overlay" "$root"
    mount_root "$root"
}

close_overlay() {
    [ -n "${overlay_work:-}" ] || return 0
    unmount_root "$root"
    umount -l "$root" 2>/dev/null || true
    rm -rf --one-file-system "$overlay_work/overlay"
    $overlay_keep_upper || rm -rf --one-file-system "$overlay_upper"
    overlay_work=
}

# The one place an overlay is mounted: LOWER (uppermost first, joined by ":") under UPPER, at TARGET.
#   mount_overlay LOWER UPPER SCRATCH TARGET
mount_overlay() {
    mount -t overlay overlay -o "lowerdir=$1,upperdir=$2,workdir=$3" "$4"
}

# The source package DSC's files, as dget would fetch them, into the root's /build, and unpacked there into
# /build/source.
unpack_source_package() {
    local dsc=$1 log=$2
    copy_source_package "$dsc"
    in_root dpkg-source -x "/build/$(basename "$dsc")" /build/source >"$log" 2>&1 ||
        fail "dpkg-source could not unpack $(basename "$dsc"): $(tail -n 5 "$log")"
}

# The source package DSC's files, as dget would fetch them (the .dsc and every file it lists), into the root's /build.
copy_source_package() {
    local dsc=$1 file
    mkdir -p "$root/build"
    cp "$dsc" "$root/build/"
    while read -r _ _ file; do
        cp "$(dirname "$dsc")/$file" "$root/build/"
    done < <(sed -n '/^Files:/,/^[^ ]/s/^ //p' "$dsc")
}

in_root() {
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "$@"
}

# apt-get in the root, its output in LOG; the log's end is shown when it fails.
apt_in_root() {
    local log=$1
    shift
    in_root apt-get "$@" >"$log" 2>&1 || {
        tail -n 30 "$log" >&2
        fail "apt-get $* failed in the root"
    }
}

# The build dependencies that FILE (a .dsc or debian/control) names, without blanks, so that both files give the same:
# what a root made for building is keyed by.
build_depends() {
    sed -n '/^Build-Depends:/,/^[^ ]/{s/^Build-Depends://;/^[^ ]/d;p}' "$1" | tr -d '[:space:]'
}

# In the root: what cross-building SOURCE (a folder in the root holding debian/control, or a .dsc there) for
# ARCHITECTURE needs, as Debian's builders install it: the architecture added to dpkg, its cross compilers, and the
# source's build dependencies for it through multiarch (the build machine's own tools, such as Qt's moc, are
# Multi-Arch: foreign). The logs go to LOGS/cross-*.log.
#   install_cross_build_depends ARCHITECTURE SOURCE LOGS
install_cross_build_depends() {
    local architecture=$1 source=$2 logs=$3
    in_root dpkg --add-architecture "$architecture"
    apt_in_root "$logs/cross-update.log" update -qq
    apt_in_root "$logs/cross-tools.log" install -y -qq --no-install-recommends "crossbuild-essential-$architecture" \
        dpkg-dev debhelper
    apt_in_root "$logs/cross-build-dep.log" build-dep -y -qq --no-install-recommends \
        --host-architecture "$architecture" "$source"
}

# A layer over the clean root of RELEASE for ARCHITECTURE (or over OVER, a stack an earlier prepared_root printed),
# prepared once and kept in ~/.cache/nolvar as the folder debian-NAME-HASH: what the function SETUP writes in the
# root (run with `root` set to an overlay of the stack, mounted, its output on standard error). KEY says everything
# SETUP depends on (its package lists, say): a new KEY, or a new layer below, makes a new layer and removes the old
# one. Prints the stack to mount, uppermost first, joined by ":"; SETUP failing fails it.
#   prepared_root NAME RELEASE ARCHITECTURE KEY SETUP [OVER]
prepared_root() {
    # Named apart from the callers' variables, which SETUP sees.
    local p_name=$1 p_release=$2 p_architecture=$3 p_key=$4 p_setup=$5 p_below=${6:-}
    local p_cache p_folder p_staging
    [ -n "$p_below" ] || p_below=$(kept_root "$p_release" "$p_architecture") || exit 1
    p_cache="${XDG_CACHE_HOME:-$HOME/.cache}/nolvar"
    p_folder="$p_cache/debian-$p_name-$(printf '%s\n' "$p_release" "$p_architecture" "$p_key" "$p_below" |
        sha256sum | cut -c1-12)"
    mkdir -p "$p_cache"
    exec 8>"$p_cache/debian-$p_name.lock"
    flock 8
    if [ ! -f "$p_folder.complete" ]; then
        p_staging="$p_folder.staging"
        remove_kept "$p_cache/debian-$p_name"
        echo "preparing the Debian $p_release root $p_name for $p_architecture (once; a few minutes)" >&2
        mkdir -p "$p_staging/upper" "$p_staging/scratch" "$p_staging/root"
        root=$p_staging/root
        mount_overlay "$p_below" "$p_staging/upper" "$p_staging/scratch" "$root"
        mount_root "$root"
        "$p_setup" >&2 && in_root apt-get clean || {
            unmount_root "$root"
            umount -l "$root"
            fail "preparing the root $p_name failed"
        }
        unmount_root "$root"
        umount "$root"
        root=
        mv "$p_staging/upper" "$p_folder"
        rm -rf --one-file-system "$p_staging"
        touch "$p_folder.complete"
    fi
    flock -u 8
    echo "$p_folder:$p_below"
}

# Run, not sourced: the overlay helpers for callers in other languages (tests/e2e/test_logind.py).
#   scripts/root.sh mount-overlay LOWER UPPER SCRATCH TARGET
#   scripts/root.sh unmount TARGET       everything mounted at and below TARGET
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -euo pipefail
    case "${1:-} $#" in
    "mount-overlay 5") mount_overlay "$2" "$3" "$4" "$5" ;;
    "unmount 2")
        unmount_root "$2"
        umount -l "$2" 2>/dev/null || true
        ;;
    *)
        echo "usage: $0 mount-overlay LOWER UPPER SCRATCH TARGET | unmount TARGET" >&2
        exit 2
        ;;
    esac
fi
