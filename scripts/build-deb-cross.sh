#!/usr/bin/env bash
# Cross-builds the Debian package of the source package DSC for ARCHITECTURE as Debian's builders do
# (dpkg-buildpackage --host-arch, with the architecture's build dependencies installed through multiarch and the
# build machine's tools, such as Qt's moc, which are Multi-Arch: foreign), in a clean root of this machine's release:
# nothing of ARCHITECTURE is installed on the machine itself. The root with the build dependencies is made once
# (keyed by them) and kept in ~/.cache/nolvar; each build runs in an overlay of its own over it. The packages land in
# OUT. Needs root, for the root's mounts.
#   scripts/build-deb-cross.sh ARCHITECTURE DSC OUT
set -euo pipefail
source "$(dirname "$0")/root.sh"

[ "$(id -u)" -eq 0 ] || {
    echo "build-deb-cross: building in a clean root takes root, for the root's mounts: run it with sudo" >&2
    exit 1
}
enter_with_arguments "ARCHITECTURE DSC OUT" "$@"
architecture=$1
dsc=$(realpath "$2")
out=$(realpath -m "$3")
test_name="cross build ($architecture)"
release=$(. /etc/os-release && echo "$VERSION_CODENAME")
work="$out/cross-$architecture"
rm -rf --one-file-system "$work"
mkdir -p "$work"

# What the build needs, as the source package says it: the root is made anew when that changes.
install_build_dependencies() {
    copy_source_package "$dsc"
    install_cross_build_depends "$architecture" "/build/$(basename "$dsc")" "$work"
    rm -rf "$root/build"
}
lower=$(prepared_root "$release-cross-$architecture" "$release" "$(dpkg --print-architecture)" \
    "$(build_depends "$dsc")" install_build_dependencies) || exit 1

open_overlay "$lower" "$work"
unpack_source_package "$dsc" "$work/unpack.log"
say "building for $architecture"
# The release's moment, where ./package gives it, as the native build has it.
in_root env ${SOURCE_DATE_EPOCH:+SOURCE_DATE_EPOCH="$SOURCE_DATE_EPOCH"} \
    DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-parallel=$(nproc)}" sh -c \
    "cd /build/source && dpkg-buildpackage --host-arch $architecture -b -us -uc -Pcross,nocheck" ||
    fail "dpkg-buildpackage --host-arch $architecture failed; the logs are in $work"
cp "$root"/build/nolvar*_"$architecture".*deb "$out/"
say "built $(cd "$root/build" && ls nolvar*_"$architecture".*deb | tr '\n' ' ')"
close_overlay
rm -rf --one-file-system "$work"
