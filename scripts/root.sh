# Clean Debian roots to build packages and run checks in: unpacked from the cached tarball that debian-root.sh makes,
# or prepared once with more packages and kept (prepared_root). Sourced by ./package, which cross-builds in one, and
# by the package and end-to-end tests, each of which runs in a mount and process namespace of its own
# (enter_own_namespace), so that every mount and every process it started goes when it ends, however it ends; the
# machine's own /dev, /usr and services are never reached.

nolvar_scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
package_tests=$(cd "$nolvar_scripts/../tests/package" && pwd)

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

# Runs the calling script again in namespaces of its own, with the same arguments.
enter_own_namespace() {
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

# Unpacks a fresh root of RELEASE (for ARCHITECTURE, this machine's by default) into ROOT, with the kernel's file
# systems a package install needs and a /dev of its own; sets `root` and a trap that unmounts, then removes it.
#   open_root RELEASE ROOT [ARCHITECTURE]
open_root() {
    local release=$1 tarball
    root=$2
    tarball=$("$nolvar_scripts/debian-root.sh" "$release" ${3:+"$3"}) || fail "no clean Debian $release root"
    trap close_root EXIT
    close_root
    mkdir -p "$root"
    tar -C "$root" -xzf "$tarball"
    mount_root "$root"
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

# Mounts go before anything is removed, and removal never crosses into another file system.
close_root() {
    [ -n "${root:-}" ] || return 0
    unmount_root "$root"
    rm -rf --one-file-system "$root"
}

# The source package DSC's files, as dget would fetch them (the .dsc and every file it lists), into the root's /build,
# and unpacked there into /build/source.
unpack_source_package() {
    local dsc=$1 log=$2 file
    mkdir -p "$root/build"
    cp "$dsc" "$root/build/"
    while read -r _ _ file; do
        cp "$(dirname "$dsc")/$file" "$root/build/"
    done < <(sed -n '/^Files:/,/^[^ ]/s/^ //p' "$dsc")
    in_root dpkg-source -x "/build/$(basename "$dsc")" /build/source >"$log" 2>&1 ||
        fail "dpkg-source could not unpack $(basename "$dsc"): $(tail -n 5 "$log")"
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

# A root of RELEASE for ARCHITECTURE prepared once and kept as a folder in ~/.cache/nolvar, named
# debian-NAME-HASH: the clean root with whatever the function SETUP does in it (run with `root` set to it, mounted,
# its output on standard error). KEY says everything SETUP depends on (its package lists, say): a new KEY makes a new
# root and removes the old one. Prints the folder; SETUP failing fails it.
#   prepared_root NAME RELEASE ARCHITECTURE KEY SETUP
prepared_root() {
    # Named apart from the callers' variables, which SETUP sees.
    local p_name=$1 p_release=$2 p_architecture=$3 p_key=$4 p_setup=$5
    local p_cache p_folder p_staging p_tarball p_old
    p_cache="${XDG_CACHE_HOME:-$HOME/.cache}/nolvar"
    p_folder="$p_cache/debian-$p_name-$(printf '%s\n' "$p_release" "$p_architecture" "$p_key" | sha256sum | cut -c1-12)"
    mkdir -p "$p_cache"
    exec 8>"$p_cache/debian-$p_name.lock"
    flock 8
    if [ ! -f "$p_folder.complete" ]; then
        p_tarball=$("$nolvar_scripts/debian-root.sh" "$p_release" "$p_architecture") ||
            fail "no clean Debian $p_release root"
        p_staging="$p_folder.staging"
        # Only this name's: another name may begin with it (NAME-tests).
        for p_old in "$p_cache/debian-$p_name-"????????????{,.staging}; do
            [ -d "$p_old" ] && rm -rf --one-file-system "$p_old"
        done
        rm -f "$p_cache/debian-$p_name-"????????????.complete
        echo "preparing the Debian $p_release root $p_name for $p_architecture (once; a few minutes)" >&2
        mkdir -p "$p_staging"
        tar -C "$p_staging" -xzf "$p_tarball"
        mount_root "$p_staging"
        root=$p_staging
        "$p_setup" >&2 || {
            unmount_root "$p_staging"
            fail "preparing the root $p_name failed"
        }
        in_root apt-get clean
        unmount_root "$p_staging"
        root=
        mv "$p_staging" "$p_folder"
        touch "$p_folder.complete"
    fi
    flock -u 8
    echo "$p_folder"
}
