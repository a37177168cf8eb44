#!/usr/bin/env bash
# Powering off against the real systemd-logind and polkit: the Debian package installed with apt in a clean root of
# RELEASE (bookworm, trixie) with systemd, logind and polkit, which test_logind.py boots with systemd-nspawn, once
# per case, and powers off for real. Nothing runs on the machine's own init, buses or network: each boot has a
# network, /run and buses of its own.
#   logind_root.sh RELEASE DEB WORK_FOLDER [unittest arguments]
# The root with the package's dependencies is made once per machine and kept in ~/.cache/nolvar; the package itself
# is installed into a layer of this run's own over it, and each case boots a fresh overlay of both.
set -euo pipefail
source "$(dirname "$0")/../../scripts/root.sh"

enter_with_arguments "RELEASE DEB WORK_FOLDER [UNITTEST_ARGUMENT...]" "$@"
release=$1
deb=$(realpath "$2")
work=$(realpath -m "$3")
shift 3
test_name="logind test on Debian $release"
[ -f "$deb" ] || fail "no package $deb"

# What booting and the test need: systemd as init with logind, polkit and the system bus, nspawn (the root's own,
# so nothing is installed on the machine), and the harness's X server, keys and accessibility reader.
packages=(systemd systemd-sysv systemd-container dbus libpam-systemd polkitd procps iproute2 python3 python3-dbus
    python3-dbusmock xvfb xauth xdotool)
depends=$(dpkg-deb -f "$deb" Depends)

# The root with those packages and the package's dependencies, made once: keyed by both lists.
install_systemd() {
    apt_in_root "$work/update.log" update -qq
    apt_in_root "$work/install.log" install -y -qq --no-install-recommends "${packages[@]}"
    apt_in_root "$work/depends.log" satisfy -y -qq --no-install-recommends "$depends"
}
rm -rf --one-file-system "$work"
mkdir -p "$work"
lower=$(prepared_root "$release-logind" "$release" "$(dpkg --print-architecture)" "${packages[*]} $depends" \
    install_systemd) || exit 1

# The package installed with apt, as a user installs it, and the test's user: an administrator (in the sudo group,
# whom polkit asks for a password where its policy says so), with a password made for this run.
say "installing $(basename "$deb") with apt in a Debian $release root"
open_overlay "$lower" "$work" "$work/installed"
cp "$deb" "$root/tmp/"
apt_in_root "$work/install.log" install -y --no-install-recommends "/tmp/$(basename "$deb")"
rm "$root/tmp/$(basename "$deb")"
in_root useradd --create-home --groups sudo --shell /bin/bash tester
(umask 077 && head -c 18 /dev/urandom | base64 >"$work/password")
printf 'tester:%s\n' "$(cat "$work/password")" | in_root chpasswd
rm -f "$root/usr/sbin/policy-rc.d"
mkdir -p "$root/e2e" "$root/e2e-dbus" "$root/nolvar-test"
close_overlay

/usr/bin/python3 "$(dirname "$0")/test_logind.py" "$release" "$lower" "$work" "$@"
