#!/usr/bin/env bash
# Builds the Windows program with MinGW-w64 and the Qt that build-qt-mingw.sh makes (once per machine), and
# packs it: OUT/Nolvar-VERSION-windows-x64.zip (OUT is build/windows unless given; VERSION is the project's) holds
# Nolvar.exe, the Qt libraries and plugins it loads and the MinGW runtime, stripped, in one folder, with the
# licences of all of it in licenses\. Unzip it anywhere on 64-bit Windows and start Nolvar.exe. The zip's path is
# the last line of standard output.
#   scripts/build-windows.sh [OUT]
set -euo pipefail
source "$(dirname "$0")/setup.sh"

ensure_packages "${build_packages[@]}" g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 python3 >&2
qt=$("$nolvar_root/scripts/build-qt-mingw.sh" | tail -n 1)
out=$(realpath -m "${1:-$nolvar_root/build/windows}")

cmake -S "$nolvar_root" -B "$out/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$nolvar_root/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$out/build" --target Nolvar --parallel "$(nproc)"
version=$(project_setting VERSION)
name=Nolvar-$version-windows-x64

# The folder as windeployqt lays it out: libraries beside the program, plugins in their kind's folder, which
# Qt searches beside the program.
folder="$out/$name"
rm -rf "$folder" "$out/$name.zip"
mkdir -p "$folder/platforms" "$folder/styles"
cp "$out/build/app/Nolvar.exe" "$folder/"
cp "$qt/bin/Qt6Core.dll" "$qt/bin/Qt6Gui.dll" "$qt/bin/Qt6Widgets.dll" "$folder/"
cp "$qt/plugins/platforms/qwindows.dll" "$folder/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$folder/styles/"
# The MinGW runtime the program and Qt were linked with.
gcc_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
for dll in libstdc++-6.dll libgcc_s_seh-1.dll; do
    cp "$gcc_dir/$dll" "$folder/"
done
cp "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)" "$folder/"
find "$folder" -name '*.exe' -o -name '*.dll' | xargs x86_64-w64-mingw32-strip --strip-unneeded
# The licences of everything bundled, in licenses\ beside the program.
/usr/bin/python3 "$nolvar_root/packaging/windows/collect-licenses.py" "$folder" "$qt" "$nolvar_root/LICENSE" "$version"

(cd "$out" && python3 -m zipfile -c "$name.zip" "$name")
echo "$out/$name.zip"
