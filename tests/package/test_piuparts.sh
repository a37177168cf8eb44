#!/usr/bin/env bash
# piuparts installs the package into a clean root of the release and architecture named (the cached minimal root;
# another architecture than this machine's runs under qemu-user's emulation), removes and purges it, and fails on any
# file it leaves behind, on a failing maintainer script or on a broken dependency.
#   test_piuparts.sh RELEASE ARCHITECTURE DEB WORK_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../scripts/root.sh"

enter_with_arguments "RELEASE ARCHITECTURE DEB WORK_FOLDER" "$@"
release=$1
architecture=$2
deb=$(realpath "$3")
work=$(realpath -m "$4")
test_name="piuparts ($release, $architecture)"
rm -rf --one-file-system "$work"
mkdir -p "$work"

tarball=$("$nolvar_scripts/debian-root.sh" "$release" "$architecture") || fail "no clean Debian $release root"
say "installing, removing and purging $(basename "$deb") in a clean Debian $release root for $architecture"
# piuparts makes its roots below --tmpdir and removes them itself, after unmounting what it mounted there. Debian 12's
# piuparts does not yet know the scratch folder that Debian 13's debconf leaves when a dependency asks questions.
piuparts --basetgz="$tarball" --distribution="$release" --arch="$architecture" --mirror="$(debian_mirror) main" \
    --tmpdir="$work" --log-file="$work/piuparts.log" --no-eatmydata --ignore=/var/cache/debconf/tmp.ci/ "$deb" \
    >/dev/null 2>&1 || {
    grep -E 'FAIL|ERROR' "$work/piuparts.log" | head -n 40 >&2
    tail -n 40 "$work/piuparts.log" >&2
    fail "piuparts failed; its log is $work/piuparts.log"
}
grep -q 'PASS: All tests.' "$work/piuparts.log" || fail "piuparts did not say that all its tests passed"
say "passed: $(grep 'PASS: All tests.' "$work/piuparts.log")"
