#!/usr/bin/env bash
# `cmake --install` puts the program, its dialer (the program's private helper), the desktop entry, the icons, the
# AppStream metadata and the manual page in their standard places.
set -euo pipefail
build_dir=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build_dir" --prefix "$prefix" >/dev/null

status=0
for f in bin/Nolvar libexec/nolvar/nolvar-dial share/applications/nolvar.desktop \
         share/icons/hicolor/scalable/apps/nolvar.svg \
         share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256}/apps/nolvar.png \
         share/metainfo/org.nolvar.Nolvar.metainfo.xml share/man/man1/Nolvar.1; do
    [ -e "$prefix/$f" ] || { echo "missing after install: $f"; status=1; }
done
for f in bin/Nolvar libexec/nolvar/nolvar-dial; do
    [ -x "$prefix/$f" ] || { echo "not executable: $f"; status=1; }
done
# Nothing else of the project's lands on PATH.
[ "$(ls "$prefix/bin")" = Nolvar ] || { echo "bin holds more than Nolvar: $(ls "$prefix/bin" | tr '\n' ' ')"; status=1; }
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
grep -qx 'Categories=Network;Dialup;' "$desktop" || { echo "desktop entry categories"; status=1; }
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$prefix/share/metainfo/org.nolvar.Nolvar.metainfo.xml" >/dev/null || {
        echo "the AppStream metadata does not validate"
        status=1
    }
    grep -q "<release version=\"$(sed -nE 's/^set\(NOLVAR_VERSION ([0-9.]+)\)/\1/p' \
        "$(dirname "$0")/../../cmake/Version.cmake")\"" "$prefix/share/metainfo/org.nolvar.Nolvar.metainfo.xml" ||
        { echo "the AppStream release is not the project's version"; status=1; }
fi
exit $status
