#!/usr/bin/env bash
# An end-to-end test of the real window on another Debian release, with that release's desktops: a clean root of
# RELEASE with GNOME Shell, KWin (and Breeze's window decoration, as every Plasma desktop has), Orca, Xvfb and what
# the tests drive them with, where the harness TEST of tests/e2e runs against the program built in such a root from
# the source package (package_source_build_RELEASE keeps that build, and the source it came from, in BUILT).
#   debian_desktop.sh RELEASE BUILT SCREENSHOT_FOLDER WORK_FOLDER TEST [ARGUMENT...]
# Inside the root BUILT is /build (the program is /build/all/app/Nolvar) and SCREENSHOT_FOLDER /shots; the
# arguments go to TEST as they are. The root is made once per machine from the cached minbase root and kept as a
# folder in ~/.cache/nolvar; each test sees it through an overlay of its own, so it starts from a fresh root and
# leaves nothing in it.
set -euo pipefail
source "$(dirname "$0")/../../scripts/root.sh"

enter_with_arguments "RELEASE BUILT SCREENSHOT_FOLDER WORK_FOLDER TEST [ARGUMENT...]" "$@"
release=$1
built=$(realpath "$2")
shots=$(realpath -m "$3")
work=$(realpath -m "$4")
harness=$5
shift 5
test_name="$harness on Debian $release"
[ -x "$built/all/app/Nolvar" ] || fail "no program built on Debian $release in $built"

# What the harness and the desktops need, as a user of that release installs them.
packages=(python3 python3-dbus python3-dbusmock dbus-daemon at-spi2-core xvfb xauth xdotool xclip x11-utils
    imagemagick iproute2 locales faketime qt6-qpa-plugins qt6-wayland libqt6widgets6 libqt6dbus6 fonts-wine
    fonts-dejavu-core gnome-shell gjs gnome-session-bin gnome-settings-daemon kwin-wayland kwin-style-breeze
    kde-spectacle powerdevil orca)

# The root with those packages, made once: keyed by the list, so that a change of it makes a new one.
install_desktops() {
    apt_in_root "$work/update.log" update -qq
    apt_in_root "$work/install.log" install -y -qq --no-install-recommends "${packages[@]}"
    # The end-to-end tests run the window in a 12-hour language too.
    in_root localedef -i en_US -f UTF-8 en_US.UTF-8
}
rm -rf --one-file-system "$work"
mkdir -p "$work"
lower=$(prepared_root "$release-desktop" "$release" "$(dpkg --print-architecture)" "${packages[*]}" install_desktops) ||
    exit 1
mkdir -p "$shots"
open_overlay "$lower" "$work"
# Desktops look for their devices and seats under /sys, read-only here.
mount -t sysfs -o ro,nosuid,nodev,noexec sysfs "$root/sys"
mkdir -p "$root/build" "$root/shots"
mount --bind "$built" "$root/build"
mount -o remount,bind,ro "$root/build"
mount --bind "$shots" "$root/shots"

say "running $harness in a Debian $release root ($(in_root sh -c 'gnome-shell --version; kwin_wayland --version;
    orca --version' 2>/dev/null | tr '\n' ';'))"
in_root env NOLVAR_DEBIAN_RELEASE="$release" /usr/bin/python3 "/build/source/tests/e2e/$harness" "$@"
