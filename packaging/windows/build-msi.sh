#!/usr/bin/env bash
# Builds Nolvar's Windows installer from the program's folder (as scripts/build-windows.sh lays it out) with wixl:
#   packaging/windows/build-msi.sh FOLDER OUT.msi [VERSION]
# The folder's files become the installer's components (wixl-heat), so the installer holds exactly what the zip
# holds; the product is Nolvar.wxs beside this script, and its version (unless given), maker and summary are the
# project's.
set -euo pipefail
source "$(dirname "$0")/../../scripts/setup.sh"

[ $# -eq 2 ] || [ $# -eq 3 ] || {
    echo "usage: $0 FOLDER OUT.msi [VERSION]" >&2
    exit 2
}
ensure_packages wixl msitools >&2
folder=$(realpath "$1")
out=$(realpath -m "$2")
version=${3:-$(project_setting VERSION)}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# File and component ids come from the files' paths, so they stay the same from one version to the next.
(cd "$folder" && find . -type f | sed 's|^\./||' | sort) |
    wixl-heat --prefix "" --directory-ref INSTALLDIR --component-group NolvarFiles --var var.SourceDir --win64 \
        >"$work/files.wxs"
mkdir -p "$(dirname "$out")"
# wixl takes the files it packs by paths relative to its sources: they all meet in the work folder.
ln -s "$folder" "$work/program"
ln -s "$nolvar_root/app/icons/nolvar.ico" "$work/nolvar.ico"
cp "$nolvar_root/packaging/windows/Nolvar.wxs" "$work/"
(cd "$work" && wixl --arch x64 -D Win64=yes -D "Version=$version" \
    -D "Manufacturer=$(project_setting VENDOR)" -D "Summary=$(project_setting SUMMARY)" \
    -D SourceDir=program -D IconFile=nolvar.ico -o "$work/Nolvar.msi" Nolvar.wxs files.wxs)

# A rebuild of the same version replaces the installed one, as WiX's AllowSameVersionUpgrades has it (which wixl
# lacks): the row that finds the older products takes their version bound inclusively (VersionMaxInclusive).
(cd "$work" && msiinfo export Nolvar.msi Upgrade >upgrade.idt)
widen='NR > 3 && $7 ~ /^WIX_UPGRADE_DETECTED/'
awk -F'\t' "$widen {n++} END {exit n != 1}" "$work/upgrade.idt" || {
    cat "$work/upgrade.idt" >&2
    echo "the installer has no single rule for older products to widen" >&2
    exit 1
}
awk -F'\t' -v OFS='\t' "$widen && int(\$5 / 512) % 2 == 0 {\$5 += 512} {print}" "$work/upgrade.idt" >"$work/Upgrade.idt"
(cd "$work" && msibuild Nolvar.msi -i Upgrade.idt)
mv "$work/Nolvar.msi" "$out"
echo "$out"
