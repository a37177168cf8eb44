#!/usr/bin/env bash
# The tests built for another architecture (arm64) and run under qemu-user's emulation, as CTest runs a cross
# build's tests (CMAKE_CROSSCOMPILING_EMULATOR, set by cmake/TRIPLET.cmake): the tree is cross-built in a clean root
# of this machine's release that holds the architecture's libraries through multiarch (the root the package's cross
# build uses, with what the tests run with as a layer of its own over it, both made once, keyed by what they hold,
# and kept in ~/.cache/nolvar), then CTest runs there. What cannot run emulated is in the table below, with
# the reason; every other test must pass.
#   test_emulated.sh ARCHITECTURE WORK_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../scripts/root.sh"

enter_with_arguments "ARCHITECTURE WORK_FOLDER" "$@"
architecture=$1
work=$(realpath -m "$2")
test_name="tests emulated on $architecture"
release=$(. /etc/os-release && echo "$VERSION_CODENAME")
triplet=$(dpkg-architecture -a "$architecture" -q DEB_HOST_GNU_TYPE 2>/dev/null)
toolchain="$nolvar_root/cmake/$triplet.cmake"
[ -f "$toolchain" ] || fail "no toolchain file for $architecture ($toolchain)"

# The tests that cannot run here, and why: names (regular expressions, | between them), "::", the reason.
not_emulated=(
    "windows_.*::the Windows program and layer: built with MinGW-w64 and run under Wine on the build machine"
    "package_.*::the release: made and checked on the build machine; the $architecture package has tests of its own"
    "e2e_.*::the real desktops, Orca, logind and polkit: run against the build machine's program; the $architecture window is shown by package_apt_*_$architecture"
    "real_networkmanager::the real NetworkManager and OpenVPN in network namespaces: the build machine's"
    "tst_focusannouncement::runs on the end-to-end tests' desktop (Xvfb and an accessibility bus), which this root has not"
    "tests_emulated_.*::these tests themselves, run from the build machine"
    "docs_.*::the documentation, which is the same for every architecture: checked on the build machine"
    "tst_networkstatus|tst_notification|tst_poweroff|tst_nolvardial|tst_sleepinhibitors::they start their private bus and its mocks with QProcess::start, whose clone(CLONE_PIDFD) Debian 12's qemu-user (7.2) refuses with EINVAL; the program starts its dialer with startDetached, which works emulated (tst_launcher), and its D-Bus calls run emulated in package_apt_*_$architecture"
)

rm -rf --one-file-system "$work"
mkdir -p "$work"
# What the build needs, for the architecture (the source's Build-Depends), as the package's cross build has it; then
# what the tests run with: the emulator, a bus and its mocks, the platform plugins and faces, network namespaces, the
# metadata checks and the 12-hour locale.
test_packages=(qemu-user-static dbus-daemon python3-dbusmock python3-dbus "qt6-qpa-plugins:$architecture"
    fonts-dejavu-core fonts-wine iproute2 util-linux locales cmake ninja-build desktop-file-utils appstream)
install_cross_tools() {
    mkdir -p "$root/build/source/debian"
    cp "$nolvar_root/debian/control" "$root/build/source/debian/"
    install_cross_build_depends "$architecture" /build/source "$work"
    rm -rf "$root/build"
}
install_test_tools() {
    apt_in_root "$work/tools.log" install -y -qq --no-install-recommends "${test_packages[@]}"
    in_root localedef -i en_US -f UTF-8 en_US.UTF-8
}
cross=$(prepared_root "$release-cross-$architecture" "$release" "$(dpkg --print-architecture)" \
    "$(build_depends "$nolvar_root/debian/control")" install_cross_tools) || exit 1
lower=$(prepared_root "$release-cross-$architecture-tests" "$release" "$(dpkg --print-architecture)" \
    "${test_packages[*]}" install_test_tools "$cross") || exit 1

open_overlay "$lower" "$work"
# The tree where it is on this machine, so that the paths built into the tests hold in the root too.
mkdir -p "$root$nolvar_root"
mount --bind "$nolvar_root" "$root$nolvar_root"
mount -o remount,bind,ro "$root$nolvar_root"

say "cross-building the tree and its tests for $architecture ($triplet)"
in_root cmake -S "$nolvar_root" -B /build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNOLVAR_BUILD_BENCH=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" >"$work/configure.log" 2>&1 || {
    tail -n 30 "$work/configure.log" >&2
    fail "configuring for $architecture failed"
}
in_root cmake --build /build --parallel "$(nproc)" >"$work/build.log" 2>&1 || {
    grep -E 'error|FAILED' "$work/build.log" | head -n 30 >&2
    fail "building for $architecture failed; the log is $work/build.log"
}
cpu=$(dpkg-architecture -a "$architecture" -q DEB_HOST_GNU_CPU 2>/dev/null)
file -b "$root/build/app/Nolvar" | grep -q "$cpu" ||
    fail "the program built is not for $architecture: $(file -b "$root/build/app/Nolvar")"

# The table holds true: each of its names is a test the tree has.
listed=$(in_root ctest --test-dir /build -N | sed -n 's/^ *Test *#[0-9]*: //p')
excluded=()
for entry in "${not_emulated[@]}"; do
    names=${entry%%::*}
    IFS='|' read -ra alternatives <<<"$names"
    for name in "${alternatives[@]}"; do
        grep -qxE "$name" <<<"$listed" || fail "the table names $name, which is no test of the tree"
    done
    excluded+=("$names")
    say "not emulated: $names: ${entry#*::}"
done
pattern="^($(IFS='|' && echo "${excluded[*]}"))\$"
say "running the rest under qemu-user: $(grep -cvxE "$pattern" <<<"$listed") tests"
in_root ctest --test-dir /build --output-on-failure --timeout 600 -E "$pattern" >"$work/ctest.log" 2>&1 || {
    grep -E 'Test +#|tests passed' "$work/ctest.log" >&2
    fail "tests failed under emulation; the log is $work/ctest.log"
}
grep -E 'Test +#|tests passed' "$work/ctest.log"
