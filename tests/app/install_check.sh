#!/usr/bin/env bash
# `cmake --install` puts the program, its dialer (the program's private helper), the desktop entry, the icons, the
# AppStream metadata and the manual page in their standard places, with the metadata that docks and software
# centres read.
set -euo pipefail
build_dir=$1
nolvar_root=$(cd "$(dirname "$0")/../.." && pwd)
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
grep -qx 'Exec=Nolvar' "$desktop" || { echo "desktop entry does not start Nolvar"; status=1; }
grep -qx 'Icon=nolvar' "$desktop" || { echo "desktop entry does not name the icon"; status=1; }
grep -qx 'Categories=Network;Dialup;' "$desktop" || { echo "desktop entry categories"; status=1; }
grep -qx 'StartupNotify=true' "$desktop" || { echo "desktop entry does not take part in start-up notification"; status=1; }
# Docks match the window to the entry by its X11 class, which Qt takes from the application's name (the window tests
# read the class off the real window).
app_name=$(cmake -P "$nolvar_root/cmake/Version.cmake" APPLICATION_NAME)
grep -qx "StartupWMClass=$app_name" "$desktop" || { echo "desktop entry's StartupWMClass is not $app_name"; status=1; }

metainfo="$prefix/share/metainfo/org.nolvar.Nolvar.metainfo.xml"
"$nolvar_root/packaging/linux/check-metadata.sh" "$prefix" >/dev/null || status=1
for wanted in "<release version=\"$(cmake -P "$nolvar_root/cmake/Version.cmake" VERSION)\"" \
    "<summary>$(cmake -P "$nolvar_root/cmake/Version.cmake" SUMMARY)</summary>" \
    '<developer id="org.nolvar">' '<control>keyboard</control>' '<control>pointing</control>'; do
    grep -qF "$wanted" "$metainfo" || { echo "the AppStream metadata lacks $wanted"; status=1; }
done
# No homepage is named while the project has none.
if [ -z "$(cmake -P "$nolvar_root/cmake/Version.cmake" HOMEPAGE)" ] && grep -q 'type="homepage"' "$metainfo"; then
    echo "the AppStream metadata names a homepage the project does not have"
    status=1
fi
exit $status
