#!/usr/bin/env bash
# Builds the Windows program with MinGW-w64 and the Qt that build-qt-mingw.sh makes (once per machine), and
# packs it: OUT/Nolvar-VERSION-windows-x64.zip (OUT is build/windows unless given; VERSION is the project's) holds
# the folder that `cmake --install` lays out (what it holds is said in packaging/CMakeLists.txt), stripped, with the
# licences of all of it in licenses\. Unzip it anywhere on 64-bit Windows and start Nolvar.exe. Where the publisher
# gives an Authenticode certificate (packaging/windows/sign.sh), Nolvar.exe is signed before it is zipped. Two
# builds of one commit give the same zip, wherever they are built. The zip's path is the last line of standard
# output.
#   scripts/build-windows.sh [OUT]
set -euo pipefail
source "$(dirname "$0")/setup.sh"

ensure_packages "${build_packages[@]}" g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 python3 >&2
qt=$("$nolvar_root/scripts/build-qt-mingw.sh" | tail -n 1)
out=$(realpath -m "${1:-$nolvar_root/build/windows}")
version=$(project_setting VERSION)
# What a build would stamp with its own moment (the resources' file times, the files, the zip) takes the release's.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(project_setting SOURCE_DATE_EPOCH)}
export SOURCE_DATE_EPOCH

cmake -S "$nolvar_root" -B "$out/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$nolvar_root/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$out/build" --target Nolvar --parallel "$(nproc)"
name=Nolvar-$version-windows-x64

folder="$out/$name"
rm -rf "$folder" "$out/$name.zip"
cmake --install "$out/build" --prefix "$folder" >/dev/null
find "$folder" \( -name '*.exe' -o -name '*.dll' \) -print0 | xargs -0 x86_64-w64-mingw32-strip --strip-unneeded
/usr/bin/python3 "$nolvar_root/packaging/windows/collect-licenses.py" write "$folder" "$qt" "$nolvar_root/LICENSE" \
    "$version"
"$nolvar_root/packaging/windows/sign.sh" "$folder/Nolvar.exe"
# The files carry the release's moment too, which the installer's cabinet records.
find "$folder" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
/usr/bin/python3 "$nolvar_root/packaging/windows/zip-folder.py" "$folder" "$out/$name.zip"
echo "$out/$name.zip"
