#!/usr/bin/env bash
# `cmake --install` puts the program, its dialer, the desktop entry and the icons in their standard places.
set -euo pipefail
build_dir=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build_dir" --prefix "$prefix" >/dev/null

status=0
for f in bin/Nolvar bin/nolvar-dial share/applications/nolvar.desktop share/icons/hicolor/scalable/apps/nolvar.svg \
         share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256}/apps/nolvar.png; do
    [ -e "$prefix/$f" ] || { echo "missing after install: $f"; status=1; }
done
for f in bin/Nolvar bin/nolvar-dial; do
    [ -x "$prefix/$f" ] || { echo "not executable: $f"; status=1; }
done
# Each PNG has the size its folder names.
for png in "$prefix"/share/icons/hicolor/*x*/apps/nolvar.png; do
    size=$(basename "$(dirname "$(dirname "$png")")")
    actual=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$png")
    [ "$size" = "$actual" ] || { echo "$png is $actual, not $size"; status=1; }
done

desktop="$prefix/share/applications/nolvar.desktop"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || status=1
fi
grep -qx 'Exec=Nolvar' "$desktop" || { echo "desktop entry does not start Nolvar"; status=1; }
grep -qx 'Icon=nolvar' "$desktop" || { echo "desktop entry does not name the icon"; status=1; }
grep -qx 'Categories=Network;Utility;' "$desktop" || { echo "desktop entry categories"; status=1; }
exit $status
