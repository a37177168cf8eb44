#!/usr/bin/env bash
# Builds Nolvar's Windows installer from the program's folder (as build-windows.sh lays it out) with wixl:
#   scripts/build-msi.sh FOLDER VERSION MANUFACTURER OUT.msi
# The folder's files become the installer's components (wixl-heat), so the installer holds exactly what the zip
# holds; the product is packaging/windows/Nolvar.wxs.
set -euo pipefail
source "$(dirname "$0")/setup.sh"

[ $# -eq 4 ] || {
    echo "usage: $0 FOLDER VERSION MANUFACTURER OUT.msi" >&2
    exit 2
}
ensure_packages wixl >&2
folder=$(realpath "$1")
version=$2
manufacturer=$3
out=$(realpath -m "$4")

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
(cd "$work" && wixl --arch x64 -D Win64=yes -D "Version=$version" -D "Manufacturer=$manufacturer" \
    -D SourceDir=program -D IconFile=nolvar.ico -o "$out" Nolvar.wxs files.wxs)
echo "$out"
