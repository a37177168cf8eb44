#!/usr/bin/env bash
# The Debian package as a user gets it: installed with apt (Recommends included) into a clean Debian 12 root, the
# program started from /usr/bin on an X server of that root, then purged. The clean root is made once with
# debootstrap and kept as a tarball in ~/.cache/nolvar; each run unpacks a fresh copy under the build folder.
# Everything runs in a mount and process namespace of the test's own, so every mount and every process it started
# goes when it ends, however it ends; the machine's own /usr and services are never touched.
#   test_debian_package.sh DEB SCREENSHOT_FOLDER WORK_FOLDER
set -euo pipefail

[ $# -eq 3 ] || {
    echo "usage: $0 DEB SCREENSHOT_FOLDER WORK_FOLDER" >&2
    exit 2
}
deb=$(realpath "$1")
shots=$(realpath -m "$2")
work=$(realpath -m "$3")

if [ -z "${NOLVAR_OWN_NAMESPACE:-}" ]; then
    export NOLVAR_OWN_NAMESPACE=1
    exec unshare --mount --propagation private --pid --fork --kill-child --mount-proc "$0" "$@"
fi

say() { echo "package test: $*"; }
fail() {
    echo "package test FAILED: $*" >&2
    exit 1
}

cache="${XDG_CACHE_HOME:-$HOME/.cache}/nolvar"
tarball="$cache/debian-bookworm-minbase.tar"
archives="$cache/debian-bookworm-archives"
mkdir -p "$cache" "$archives/partial" "$shots"

# The clean root, made once per machine from the mirror the machine's own apt uses.
make_root_tarball() {
    local mirror staging
    mirror=$(sed -nE 's/^URIs:[[:space:]]*([^[:space:]]+).*/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null |
        head -n 1)
    [ -n "$mirror" ] || mirror=$(sed -nE 's/^deb[[:space:]]+([^[:space:]]+)[[:space:]]+bookworm[[:space:]].*/\1/p' \
        /etc/apt/sources.list 2>/dev/null | head -n 1)
    [ -n "$mirror" ] || fail "no Debian mirror found in the machine's apt sources"
    staging="$cache/debian-root-staging"
    rm -rf "$staging"
    say "making a clean Debian 12 root with debootstrap (about 2 minutes, once)"
    debootstrap --variant=minbase bookworm "$staging" "$mirror" >"$cache/debootstrap.log" 2>&1 || {
        tail -n 20 "$cache/debootstrap.log" >&2
        fail "debootstrap failed"
    }
    tar -C "$staging" -cf "$tarball.part" .
    mv "$tarball.part" "$tarball"
    rm -rf "$staging"
}
(
    flock 9
    [ -f "$tarball" ] || make_root_tarball
) 9>"$cache/debian-root.lock"

root="$work/root"
# Mounts go before anything is removed, and removal never crosses into another file system.
cleanup() {
    for mount in var/cache/apt/archives dev/pts dev proc; do
        umount -l "$root/$mount" 2>/dev/null || true
    done
    rm -rf --one-file-system "$work"
}
trap cleanup EXIT
cleanup
mkdir -p "$root"
tar -C "$root" -xf "$tarball"

# Nothing in the root may start a service: the standard switch for that in a chroot.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
# A /dev of the root's own, with the few devices apt, dpkg and an X server use: the machine's /dev stays out of reach.
mount -t tmpfs -o mode=755,nosuid dev "$root/dev"
for node in null:1:3 zero:1:5 full:1:7 random:1:8 urandom:1:9 tty:5:0; do
    IFS=: read -r name major minor <<<"$node"
    mknod -m 666 "$root/dev/$name" c "$major" "$minor"
done
mkdir "$root/dev/pts" "$root/dev/shm"
mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$root/dev/pts"
ln -s pts/ptmx "$root/dev/ptmx"
ln -s /proc/self/fd "$root/dev/fd"
# Downloaded packages are kept between runs, outside the root's own state.
mount --bind "$archives" "$root/var/cache/apt/archives"

in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"; }

# The root's files, outside the state of apt and dpkg, the kernel's file systems, the download cache, logs and
# what lives only while the system runs (/run, /tmp).
file_list() {
    (cd "$root" && find . -xdev \( -path ./var/lib/apt -o -path ./var/lib/dpkg -o -path ./var/cache/apt \
        -o -path ./var/cache/debconf -o -path ./var/log -o -path ./tmp -o -path ./run -o -path ./root \) -prune \
        -o -print) | sort
}

say "apt-get update in the root"
in_root apt-get update -qq >"$work/update.log" 2>&1 || {
    cat "$work/update.log" >&2
    fail "apt-get update failed in the root"
}
# What the test itself needs to show and look at the window, installed before the package, so the package's own
# removal leaves them in place.
in_root apt-get install -y -qq xvfb xdotool >"$work/tools.log" 2>&1 || {
    tail -n 20 "$work/tools.log" >&2
    fail "installing Xvfb into the root failed"
}
file_list >"$work/before"
# The installed packages, by name.
packages() { in_root dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 ~ /^.i/ {print $2}' | sort; }
packages >"$work/packages-before"

say "apt-get install ./$(basename "$deb")"
cp "$deb" "$root/tmp/"
in_root apt-get install -y "/tmp/$(basename "$deb")" >"$work/install.log" 2>&1 || {
    tail -n 30 "$work/install.log" >&2
    fail "apt-get install of the package failed"
}
# apt's defaults bring the faces, the platform plugin and the recommended services along.
packages >"$work/installed"
for wanted in nolvar fonts-wine qt6-qpa-plugins network-manager libpam-systemd; do
    grep -qx "$wanted" "$work/installed" || fail "apt did not install $wanted with the package"
done
in_root dpkg -L nolvar >"$work/package-files"

# The desktop entry's program and icon are there.
desktop="$root/usr/share/applications/nolvar.desktop"
[ -f "$desktop" ] || fail "no desktop entry"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
icon_name=$(sed -n 's/^Icon=//p' "$desktop")
resolved=$(in_root sh -c "command -v '$exec_name'") || fail "the desktop entry's Exec=$exec_name is not on PATH"
[ "$resolved" = /usr/bin/Nolvar ] || fail "Exec=$exec_name resolves to $resolved"
for size in 16x16 32x32 48x48 256x256; do
    [ -f "$root/usr/share/icons/hicolor/$size/apps/$icon_name.png" ] || fail "no $size icon named $icon_name"
done
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon_name.svg" ] || fail "no scalable icon named $icon_name"
[ -x "$root/usr/libexec/nolvar/nolvar-dial" ] || fail "the dialer is not in /usr/libexec/nolvar"

say "starting /usr/bin/Nolvar on Xvfb in the root"
in_root sh -c 'mkdir -m 700 -p /tmp/runtime && (Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
    3>/tmp/display >/tmp/xvfb.log 2>&1 &) && for i in $(seq 100); do [ -s /tmp/display ] && exit 0; sleep 0.1; done
    exit 1' || fail "Xvfb did not start in the root"
display=":$(cat "$root/tmp/display")"
in_root sh -c "DISPLAY=$display XDG_RUNTIME_DIR=/tmp/runtime QT_QPA_PLATFORM=xcb /usr/bin/Nolvar >/tmp/nolvar.log 2>&1 &"
window=$(in_root env DISPLAY="$display" timeout 40 xdotool search --sync --onlyvisible --name '^Kestrova$' |
    head -n 1) || {
    cat "$root/tmp/nolvar.log" >&2
    fail "the installed program showed no window"
}
sleep 1 # the first paint
pid=$(in_root env DISPLAY="$display" xdotool getwindowpid "$window") || fail "no process for the window"
# The window is drawn in the faces it is designed with: Tahoma from fonts-wine is loaded (the kernel's map of the
# process names every font file it reads).
grep -q '/usr/share/wine/fonts/tahoma.ttf' "/proc/$pid/maps" ||
    fail "the program did not load Tahoma from fonts-wine: $(grep -o '/[^ ]*\.\(ttf\|otf\|pfb\)' "/proc/$pid/maps" |
        sort -u | tr '\n' ' ')"
# The host's own ImageMagick reads the root's X server through its abstract socket.
import -display "$display" -window "$window" "$shots/debian-package-window.png" || fail "no screenshot"
say "window shown; screenshot in $shots/debian-package-window.png"
kill "$pid"
in_root sh -c 'pkill Xvfb || true'
sleep 0.5

say "apt-get purge nolvar; apt-get autoremove --purge"
in_root apt-get purge -y nolvar >"$work/purge.log" 2>&1 || fail "apt-get purge failed: $(tail -n 5 "$work/purge.log")"
in_root apt-get autoremove --purge -y >>"$work/purge.log" 2>&1 || fail "autoremove failed"
in_root dpkg-query -W -f='${db:Status-Abbrev}' nolvar 2>/dev/null | grep -q '^.[^n]' && fail "nolvar is still known to dpkg"
# No file of the package stays (its folders may, where something else owns them too).
while read -r path; do
    [ -e "$root$path" ] && [ ! -d "$root$path" ] && fail "$path stays after the purge"
done <"$work/package-files"

# apt keeps what a package that was there before recommends (apt itself recommends ca-certificates, for one),
# even when only this install brought it in. Those stay by apt's policy, not for this package: they are named,
# then purged, so that the comparison below sees every other file that was left behind.
stayed=$(comm -13 "$work/packages-before" <(packages) | tr '\n' ' ')
if [ -n "$stayed" ]; then
    say "kept by apt for packages that were there before: $stayed"
    # shellcheck disable=SC2086 # one word a package
    in_root apt-get purge -y $stayed >>"$work/purge.log" 2>&1 || fail "purging what apt kept failed"
    left=$(comm -13 "$work/packages-before" <(packages) | tr '\n' ' ')
    [ -z "$left" ] || fail "packages the install brought stay installed: $left"
fi
file_list >"$work/after"
# Nothing else stays either, but for what the dependencies' own scripts make and do not take back: systemd's
# machine id, folders and their private state folders, the shadow backups of adduser, netbase's hosts file,
# xml-core's catalogue folder.
dependency_leftovers='^\./etc/(machine-id|shadow-|gshadow-|mtab|hosts|xml)$|^\./var/(lib|cache)/private$'
dependency_leftovers+='|^\./var/lib/systemd/(coredump|pstore)$'
leftovers=$(comm -13 "$work/before" "$work/after" | grep -Ev "$dependency_leftovers" || true)
[ -z "$leftovers" ] || fail "files left after purge and autoremove: $(echo "$leftovers" | head -n 60 | tr '\n' ' ')"
gone=$(comm -23 "$work/before" "$work/after" || true)
[ -z "$gone" ] || fail "files that were there before the install are gone: $(echo "$gone" | head -n 20 | tr '\n' ' ')"
say "passed: installed, shown in its faces, purged without a trace"
