#!/usr/bin/env bash
# The Debian package as a user gets it, on the release named: installed with apt (Recommends included) into a clean
# root, then /usr/bin/Nolvar started on an X server of that root, where its window must show in the faces it is
# designed with and carry the X11 class its desktop entry names. Installing, purging and what stays behind are
# piuparts' part (test_piuparts.sh).
#   test_debian_package.sh RELEASE DEB SCREENSHOT_FOLDER WORK_FOLDER
set -euo pipefail
source "$(dirname "$0")/root.sh"

[ $# -eq 4 ] || {
    echo "usage: $0 RELEASE DEB SCREENSHOT_FOLDER WORK_FOLDER" >&2
    exit 2
}
enter_own_namespace "$@"
release=$1
deb=$(realpath "$2")
shots=$(realpath -m "$3")
work=$(realpath -m "$4")
test_name="package test ($release)"
mkdir -p "$shots" "$work"

open_root "$release" "$work/root"

say "apt-get install ./$(basename "$deb") in a clean Debian $release root"
apt_in_root "$work/update.log" update -qq
# What the test itself needs to show and look at the window.
apt_in_root "$work/tools.log" install -y -qq xvfb xdotool x11-utils
cp "$deb" "$root/tmp/"
apt_in_root "$work/install.log" install -y "/tmp/$(basename "$deb")"
# apt's defaults bring the faces, the platform plugin and the recommended services along.
installed=$(in_root dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 ~ /^.i/ {print $2}')
for wanted in nolvar fonts-wine qt6-qpa-plugins network-manager; do
    grep -qx "$wanted" <<<"$installed" || fail "apt did not install $wanted with the package"
done
# A login manager, whichever package provides it on this release.
[ -x "$root/usr/lib/systemd/systemd-logind" ] || [ -x "$root/lib/systemd/systemd-logind" ] ||
    fail "apt installed no login manager with the package"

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
# A dock matches the window to its entry by the window's X11 class.
wm_class=$(in_root env DISPLAY="$display" xprop -id "$window" WM_CLASS) || fail "no WM_CLASS on the window"
startup_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
[ -n "$startup_class" ] || fail "the desktop entry names no StartupWMClass"
grep -qF ", \"$startup_class\"" <<<"$wm_class" ||
    fail "the window's class ($wm_class) is not the desktop entry's StartupWMClass=$startup_class"
# The host's own ImageMagick reads the root's X server through its abstract socket.
import -display "$display" -window "$window" "$shots/debian-$release-package-window.png" || fail "no screenshot"
kill "$pid"
say "passed: installed with its recommends, shown in its faces with its entry's class; screenshot in" \
    "$shots/debian-$release-package-window.png"
