#!/usr/bin/env bash
# Debian's reprotest builds the source package and the Debian package twice, the second time in an environment
# varied in every way Debian's reproducible-builds effort varies it (build path, time, time zone, locale, user and
# group, umask, host and domain name, file order, kernel, CPU count, home, environment, PATH, ASLR), and the two
# must be byte for byte the same; diffoscope says what differs where they are not. It runs in a clean Debian 12 root
# of its own, where the second user it needs can be made: the build is `./package --arch ARCHITECTURE deb` in the
# project's tree as the source package holds it. Another architecture than this machine's is cross-built there, with
# its build dependencies installed in that root through multiarch.
#   test_reprotest.sh RELEASE ARCHITECTURE DSC WORK_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../scripts/root.sh"

enter_with_arguments "RELEASE ARCHITECTURE DSC WORK_FOLDER" "$@"
release=$1
architecture=$2
dsc=$(realpath "$3")
work=$(realpath -m "$4")
test_name="reprotest ($release, $architecture)"
rm -rf --one-file-system "$work"
mkdir -p "$work"

# The root with reprotest and what ./package needs, made once and kept as a layer, keyed by those: the varied build
# runs as a user who cannot install what ./package would install for itself, so all of it is there beforehand.
tools=(dpkg-dev reprotest diffoscope-minimal disorderfs faketime fuse3 sudo locales-all debhelper lintian xz-utils
    appstream desktop-file-utils)
source "$nolvar_root/scripts/setup.sh" # build_packages, what ./package installs for itself
install_reprotest_tools() {
    apt_in_root "$work/update.log" update -qq
    apt_in_root "$work/tools.log" install -y -qq --no-install-recommends "${tools[@]}" "${build_packages[@]}"
    copy_source_package "$dsc"
    apt_in_root "$work/build-dep.log" build-dep -y -qq --no-install-recommends "/build/$(basename "$dsc")"
    if [ "$architecture" != "$(dpkg --print-architecture)" ]; then
        install_cross_build_depends "$architecture" "/build/$(basename "$dsc")" "$work"
    fi
    rm -rf "$root/build"
    # The second user and group of the varied build.
    in_root useradd --create-home --user-group builder
}
lower=$(prepared_root "$release-reprotest-$architecture" "$release" "$(dpkg --print-architecture)" \
    "${tools[*]} ${build_packages[*]} $(build_depends "$dsc")" install_reprotest_tools) || exit 1

open_overlay "$lower" "$work"
# disorderfs, which varies the order a folder lists its files in, is a FUSE file system; fusermount reads the mount
# table where a running system has it.
mknod -m 666 "$root/dev/fuse" c 10 229
ln -sfn ../proc/self/mounts "$root/etc/mtab"
unpack_source_package "$dsc" "$work/unpack.log"

say "building twice with every variation (./package --arch $architecture deb)"
# The second user runs its build through sudo, so the host name is varied through sudo too.
variations=user_group.available+=builder:builder,domain_host.use_sudo=1
# reprotest builds the first time on one CPU unless told more, the second on all: half of them the first time keeps the
# variation in the number of CPUs and halves the wait for the first build.
min_cpus=$(($(nproc) / 2 > 1 ? $(nproc) / 2 : 1))
if ! in_root sh -c "cd /build && reprotest --vary=$variations --min-cpus=$min_cpus --store-dir=/build/artifacts \
    -c './package --arch $architecture deb' source 'build/packages/*' -- null" >"$work/reprotest.log" 2>&1; then
    grep -v '^\[[0-9]*/[0-9]*\]' "$work/reprotest.log" | tail -n 80 >&2
    fail "the two builds differ, or one failed; the whole log is $work/reprotest.log"
fi
# Every variation ran: reprotest says which it could not apply.
skipped=$(grep -E 'IGNORING|requires these program|is ineffective' "$work/reprotest.log" || true)
[ -z "$skipped" ] || fail "reprotest left variations out: $skipped"
grep -q 'No differences in ./build/packages/\*' "$work/reprotest.log" || fail "reprotest compared nothing"
same=$(sed -nE 's|^[0-9a-f]{64}  \./build/packages/||p' "$work/reprotest.log")
grep -q "_$architecture\.deb\$" <<<"$same" && grep -q '\.dsc$' <<<"$same" ||
    fail "reprotest did not compare the packages: $same"
say "passed: the same in both builds: $(tr '\n' ' ' <<<"$same")"
