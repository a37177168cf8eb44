#!/usr/bin/env bash
# Two builds of one commit give the same Windows files. What ./package msi made in BUILD (the program, the zip and
# the installer) is made again from a copy of the tree in another folder, with another time zone, language and
# umask, into WORK, and must be the same, byte for byte; diffoscope says what differs where it is not.
#   test_reproducible.sh BUILD WORK
set -euo pipefail
[ $# -eq 2 ] || {
    echo "usage: $0 BUILD WORK" >&2
    exit 2
}
source "$(dirname "$0")/../../scripts/setup.sh"
first=$(realpath "$1")
work=$(realpath -m "$2")
ensure_packages diffoscope-minimal unzip msitools
version=$(project_setting VERSION)

rm -rf "$work"
tree="$work/another/folder/nolvar"
copy_tree "$tree" || {
    echo "copying the tree into $tree failed" >&2
    exit 1
}
echo "building the Windows files again in $tree"
(cd "$tree" && umask 0027 && TZ=Pacific/Kiritimati LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 \
    ./package --build "$work/build" msi) >"$work/build.log" 2>&1 || {
    tail -n 30 "$work/build.log" >&2
    echo "the second build failed; its log is $work/build.log" >&2
    exit 1
}

name="Nolvar-$version-windows-x64"
status=0
for file in "windows/$name/Nolvar.exe" "packages/$name.zip" "packages/Nolvar-$version-x64.msi"; do
    if cmp -s "$first/$file" "$work/build/$file"; then
        echo "the same: $file ($(sha256sum "$first/$file" | cut -c1-16)...)"
    else
        echo "DIFFERENT: $file" >&2
        diffoscope --text - "$first/$file" "$work/build/$file" 2>&1 | head -n 150 >&2
        status=1
    fi
done
exit $status
