#!/usr/bin/env bash
# The source package rebuilt as a Debian builder rebuilds it, on the release named: in a clean root, the build
# dependencies installed from debian/control, the .dsc unpacked and built by an unprivileged user. The build must
# succeed with no compiler warning from the project's own code (nor may the tests and benchmarks warn, built after
# it), and the package's metadata must validate with that release's appstreamcli and desktop-file-validate. The whole
# build and its source are kept in WORK_FOLDER/built for the end-to-end tests on that release.
#   test_source_build.sh RELEASE DSC WORK_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../scripts/root.sh"

enter_with_arguments "RELEASE DSC WORK_FOLDER" "$@"
release=$1
dsc=$(realpath "$2")
work=$(realpath -m "$3")
test_name="source build ($release)"
mkdir -p "$work"

# The root with the build dependencies that debian/control names, made once and kept as a layer, keyed by them.
tools=(dpkg-dev appstream desktop-file-utils)
install_build_dependencies() {
    apt_in_root "$work/update.log" update -qq
    apt_in_root "$work/tools.log" install -y -qq --no-install-recommends "${tools[@]}"
    copy_source_package "$dsc"
    say "installing the build dependencies"
    apt_in_root "$work/build-dep.log" build-dep -y --no-install-recommends "/build/$(basename "$dsc")"
    rm -rf "$root/build"
    in_root useradd --no-create-home --home-dir /build builder
}
lower=$(prepared_root "$release-source-build" "$release" "$(dpkg --print-architecture)" \
    "${tools[*]} $(build_depends "$dsc")" install_build_dependencies) || exit 1

open_overlay "$lower" "$work"
unpack_source_package "$dsc" "$work/unpack.log"
in_root chown -R builder: /build

say "building the package from $(basename "$dsc")"
# With a job a core, as Debian's builders give it.
in_root setpriv --reuid=builder --regid=builder --init-groups env HOME=/build DEB_BUILD_OPTIONS="parallel=$(nproc)" \
    sh -c 'cd /build/source && dpkg-buildpackage -b -us -uc' >"$work/build.log" 2>&1 || {
    tail -n 40 "$work/build.log" >&2
    fail "dpkg-buildpackage failed; its log is $work/build.log"
}
# Warnings of the compiler in the project's own files (those of the unpacked source; a deprecation is reported
# where our code calls), and of CMake on the project's CMake files (not on the variables debhelper passes to every
# project), and of dpkg on the packaging.
warnings=$(grep -E '^/build/source/[^:]+:[0-9]+:([0-9]+:)? warning:|^CMake (Deprecation )?Warning( \(dev\))? at ' \
    "$work/build.log" || true)
warnings+=$(grep -E '^dpkg-[a-z]+: warning:' "$work/build.log" | grep -v 'unsigned' || true)
[ -z "$warnings" ] || fail "the build warns: $warnings"
grep -q 'dpkg-buildpackage: info: binary-only upload' "$work/build.log" || fail "the build did not finish"
deb=$(cd "$root/build" && ls nolvar_*.deb) || fail "the build made no nolvar package"

# The rest of the tree, tests and benchmarks, is ours too: built with the same compiler and Qt, it must not warn
# either (the package build leaves it out).
say "building the tests and benchmarks too"
in_root setpriv --reuid=builder --regid=builder --init-groups env HOME=/build \
    sh -c 'cmake -S /build/source -B /build/all -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
        cmake --build /build/all --parallel "$(nproc)"' >"$work/all.log" 2>&1 || {
    tail -n 40 "$work/all.log" >&2
    fail "building the whole tree failed; its log is $work/all.log"
}
warnings=$(grep -E '^/build/source/[^:]+:[0-9]+:([0-9]+:)? warning:|^CMake (Deprecation )?Warning( \(dev\))? at ' \
    "$work/all.log" || true)
[ -z "$warnings" ] || fail "the tests or benchmarks warn: $warnings"

# The end-to-end tests on this release run this build of the program, and the harness of the same source.
rm -rf --one-file-system "$work/built"
mkdir -p "$work/built"
cp -a "$root/build/source" "$root/build/all" "$work/built/"

in_root dpkg-deb -x "/build/$deb" /build/unpacked
cp "$nolvar_root/packaging/linux/check-metadata.sh" "$root/build/"
in_root sh /build/check-metadata.sh /build/unpacked/usr >"$work/metadata.log" 2>&1 || {
    cat "$work/metadata.log" >&2
    fail "the package's metadata does not validate on Debian $release"
}
say "passed: $deb built from source without warnings; its metadata validates ($(in_root appstreamcli --version |
    head -n 1))"
