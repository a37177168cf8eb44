#!/usr/bin/env bash
# The Debian package as a user gets it, on the release and architecture named (another architecture than this
# machine's runs under qemu-user's emulation): from Nolvar's signed apt repository (made with the release's packages
# and its key, served from 127.0.0.1), added to a clean root with the repository's own nolvar.sources and public key,
# and installed with apt's defaults (Recommends included); then /usr/bin/Nolvar started in that root
# (installed_window.py), where its window must show in the faces it is designed with, with the X11 class its desktop
# entry names and its labels, and ask logind (mocked) for its 30 s power-off. Before that, apt must refuse the
# repository when its InRelease is altered or signed by another key, and a package whose bytes differ from the index,
# installing nothing; after it, a newer build published into the same repository must come with apt upgrade.
# Installing, purging and what stays behind are piuparts' part (test_piuparts.sh).
#   test_debian_package.sh RELEASE ARCHITECTURE DSC DEB KEYS SCREENSHOT_FOLDER WORK_FOLDER
# DSC and DEB are the release's source package and its Debian package for ARCHITECTURE (./package), KEYS its
# throwaway keys (make_keys.sh).
set -euo pipefail
source "$(dirname "$0")/../../scripts/root.sh"
source "$nolvar_root/scripts/setup.sh"
source "$nolvar_root/tests/package/gnupg.sh"

enter_with_arguments "RELEASE ARCHITECTURE DSC DEB KEYS SCREENSHOT_FOLDER WORK_FOLDER" "$@"
release=$1
architecture=$2
test_name="package test ($release, $architecture)"
dsc=$(realpath "$3")
deb=$(realpath "$4")
[ -f "$deb" ] || fail "the release has no $(basename "$deb")"
keys=$(realpath "$5")
shots=$(realpath -m "$6")
work=$(realpath -m "$7")
# The upstream version, without the Debian revision.
version=$(dpkg-deb -f "$deb" Version | sed 's/-[^-]*$//')
rm -rf --one-file-system "$work"
mkdir -p "$shots" "$work/www"

open_root "$release" "$work" "$architecture"

# The repository, served on a port of the loopback that the root shares with this namespace.
python3 -u -m http.server --bind 127.0.0.1 --directory "$work/www" 0 >"$work/http.log" 2>&1 &
for _ in $(seq 50); do
    port=$(sed -n 's/.* port \([0-9]*\) .*/\1/p' "$work/http.log")
    [ -z "$port" ] || break
    sleep 0.1
done
[ -n "$port" ] || fail "the repository's web server did not start: $(cat "$work/http.log")"
url="http://127.0.0.1:$port/apt"
# Publishes FILE... as the repository, signed with the key KEY (release or stranger).
publish() {
    local key=$1
    shift
    with_gnupg_home "$keys/$key.key" "$nolvar_root/packaging/linux/build-apt-repo.sh" "$work/www/apt" \
        "$(cat "$keys/$key.fpr")" "$url" "$@" >/dev/null || fail "publishing the repository failed"
}
nolvar_installed() {
    in_root dpkg-query -W -f='${db:Status-Abbrev}' nolvar 2>/dev/null | grep -q '^ii'
}
# Each refusal: apt gives the reason that applies, and nolvar stays out.
refused() {
    local what=$1 log=$2 reason=$3
    grep -q "$reason" "$log" || fail "apt did not refuse $what for the reason it should ($reason): $(tail -n 8 "$log")"
    ! nolvar_installed || fail "apt installed nolvar from $what"
    say "refused, as it must be: $what ($(grep -m 1 -A 1 '^Err:' "$log" | tail -n 1 | sed 's/^ *//' | cut -c1-140))"
}

say "a clean Debian $release root for $architecture, the repository at $url"
apt_in_root "$work/update.log" update -qq

# The repository added as a user adds it: its key and its sources file, as published.
publish release "$dsc" "$deb"
mkdir -p "$root/etc/apt/keyrings"
cp "$work/www/apt/$release_key_file" "$root/etc/apt/keyrings/"
cp "$work/www/apt/nolvar.sources" "$root/etc/apt/sources.list.d/"

# Its index altered after signing.
sed -i 's/^Label: Nolvar$/Label: Nolvaz/' "$work/www/apt/dists/stable/InRelease"
! in_root apt-get update >"$work/altered.log" 2>&1 || grep -q "^[WE]:.*127.0.0.1" "$work/altered.log" ||
    fail "apt took an altered InRelease: $(tail -n 5 "$work/altered.log")"
! in_root apt-get install -y nolvar >>"$work/altered.log" 2>&1 || fail "apt installed from an altered InRelease"
refused "an altered InRelease" "$work/altered.log" "InRelease' is not signed"

# Signed by another key than the one the sources file names.
publish stranger "$dsc" "$deb"
! in_root apt-get update >"$work/stranger.log" 2>&1 || grep -q "^[WE]:.*127.0.0.1" "$work/stranger.log" ||
    fail "apt took a repository signed by another key: $(tail -n 5 "$work/stranger.log")"
! in_root apt-get install -y nolvar >>"$work/stranger.log" 2>&1 || fail "apt installed from another key's repository"
refused "a repository signed by another key" "$work/stranger.log" "InRelease' is not signed"

# Signed as it should be, but the package's bytes are not those the index names.
publish release "$dsc" "$deb"
apt_in_root "$work/update-good.log" update
pooled=$(find "$work/www/apt/pool" -name "$(basename "$deb")")
printf 'X' | dd of="$pooled" bs=1 seek=$(($(stat -c %s "$pooled") / 2)) conv=notrunc status=none
! in_root apt-get install -y nolvar >"$work/mismatch.log" 2>&1 || fail "apt installed a package that the index disowns"
refused "a package whose bytes differ from the index" "$work/mismatch.log" "Hash Sum mismatch"

say "apt install nolvar from the repository"
publish release "$dsc" "$deb"
apt_in_root "$work/update-install.log" update
apt_in_root "$work/install.log" install -y nolvar
nolvar_installed || fail "apt did not install nolvar"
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

say "starting /usr/bin/Nolvar in the root"
shot="$shots/debian-$release-$architecture-package-window.png"
/usr/bin/python3 "$nolvar_root/tests/package/installed_window.py" "$root" "$shot" || fail "the installed program's window"

# The next release: a newer build of the same package (the test's own, the version one above), published into the
# same repository, comes with apt upgrade.
IFS=. read -r major minor patch <<<"$version"
newer="$major.$minor.$((patch + 1))-1"
rm -rf "$work/newer"
dpkg-deb -R "$deb" "$work/newer"
sed -i "s/^Version: .*/Version: $newer/" "$work/newer/DEBIAN/control"
dpkg-deb -b "$work/newer" "$work/nolvar_${newer}_$architecture.deb" >/dev/null
publish release "$work/nolvar_${newer}_$architecture.deb"
apt_in_root "$work/update-newer.log" update
apt_in_root "$work/upgrade.log" upgrade -y
installed_version=$(in_root dpkg-query -W -f='${Version}' nolvar)
[ "$installed_version" = "$newer" ] || fail "apt upgrade left nolvar at $installed_version, not $newer"
say "passed: refused an altered index, another key and a changed package; installed from the repository with its" \
    "recommends, shown in its faces with its entry's class and labels, asking logind for its power-off (screenshot" \
    "in $shot); upgraded to $newer"
