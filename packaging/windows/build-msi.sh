#!/usr/bin/env bash
# Builds Nolvar's Windows installer from the program's folder (as scripts/build-windows.sh lays it out) with wixl:
#   packaging/windows/build-msi.sh FOLDER OUT.msi [VERSION]
# The folder's files become the installer's components (wixl-heat), so the installer holds exactly what the zip
# holds; the product is Nolvar.wxs beside this script, and its version (unless given), maker and summary are the
# project's. The same folder and version give the same installer, byte for byte.
set -euo pipefail
source "$(dirname "$0")/../../scripts/setup.sh"

[ $# -eq 2 ] || [ $# -eq 3 ] || {
    echo "usage: $0 FOLDER OUT.msi [VERSION]" >&2
    exit 2
}
ensure_packages wixl msitools libfaketime python3 >&2
folder=$(realpath "$1")
out=$(realpath -m "$2")
version=${3:-$(project_setting VERSION)}
here="$nolvar_root/packaging/windows"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# File and component ids come from the files' paths, so they stay the same from one version to the next; the
# folders' ids, which wixl-heat draws at random, are made from their paths too.
(cd "$folder" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) |
    wixl-heat --prefix "" --directory-ref INSTALLDIR --component-group NolvarFiles --var var.SourceDir --win64 |
    /usr/bin/python3 "$here/stable-directory-ids.py" >"$work/files.wxs"
mkdir -p "$(dirname "$out")"
# wixl takes the files it packs by paths relative to its sources: they all meet in the work folder.
ln -s "$folder" "$work/program"
ln -s "$nolvar_root/app/icons/nolvar.ico" "$work/nolvar.ico"
cp "$here/Nolvar.wxs" "$work/"

# The product and package codes name what the installer holds: the same version of the same files gives the same
# codes, and any change a new product, which replaces the installed one (a major upgrade).
content=$( (echo "$version" && cd "$folder" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum) |
    sha256sum | cut -d' ' -f1)
upgrade_code=$(project_setting MSI_UPGRADE_CODE)
code() {
    /usr/bin/python3 -c 'import sys, uuid; print(str(uuid.uuid5(uuid.UUID(sys.argv[1]), sys.argv[2])).upper())' \
        "$upgrade_code" "$1:$content"
}
# wixl and msibuild stamp the installer's summary with the moment they write it: the release's instead, with the
# wall clock held still (a clock started at the moment would have moved on a second by then on a slow build). In
# UTC, as cabinet dates are local times.
release_moment=$(TZ=UTC date -d "@${SOURCE_DATE_EPOCH:-$(project_setting SOURCE_DATE_EPOCH)}" '+%F %T')
# The library itself, not the faketime wrapper: the wrapper names a semaphore in /dev/shm after its process ID and
# leaves it behind when it is killed, so a later wrapper that gets the same ID (they wrap at 32768 on many machines)
# fails ("sem_open: File exists"). A moment held still needs nothing shared between processes.
faketime_library=$(dpkg -L "libfaketime:$(dpkg --print-architecture)" | grep -m1 '/faketime/libfaketime\.so\.1$') || {
    echo "$0: libfaketime's library was not found" >&2
    exit 1
}
at_release() {
    TZ=UTC LD_PRELOAD="$faketime_library" FAKETIME="$release_moment" FAKETIME_DONT_FAKE_MONOTONIC=1 "$@"
}
vendor=$(project_setting VENDOR)
summary=$(project_setting SUMMARY)
(cd "$work" && at_release wixl --arch x64 -D Win64=yes -D "Version=$version" -D "ProductCode=$(code product)" \
    -D "UpgradeCode=$upgrade_code" -D "Manufacturer=$vendor" -D "Summary=$summary" -D SourceDir=program \
    -D IconFile=nolvar.ico -o "$work/Nolvar.msi" Nolvar.wxs files.wxs)

# A rebuild of the same version replaces the installed one, as WiX's AllowSameVersionUpgrades has it, which wixl
# lacks (msitools 0.101, Debian 12's and 13's; it came with 0.102): the row that finds the older products takes
# their version bound inclusively. In the exported Upgrade table, after its three heading lines, column 5 is
# Attributes and column 7 ActionProperty; 512 is msidbUpgradeAttributesVersionMaxInclusive.
(cd "$work" && msiinfo export Nolvar.msi Upgrade >upgrade.idt)
widen='NR > 3 && $7 ~ /^WIX_UPGRADE_DETECTED/'
awk -F'\t' "$widen {n++} END {exit n != 1}" "$work/upgrade.idt" || {
    cat "$work/upgrade.idt" >&2
    echo "the installer has no single rule for older products to widen" >&2
    exit 1
}
max_inclusive=512
awk -F'\t' -v OFS='\t' -v flag=$max_inclusive "$widen && int(\$5 / flag) % 2 == 0 {\$5 += flag} {print}" \
    "$work/upgrade.idt" >"$work/Upgrade.idt"
# wixl draws the package code at random whatever the source says: it is set here, with the summary as wixl wrote it.
(cd "$work" && at_release msibuild Nolvar.msi -i Upgrade.idt \
    -s "Nolvar $version: $summary" "$vendor" "x64;1033" "{$(code package)}")
mv "$work/Nolvar.msi" "$out"
echo "$out"
