#!/usr/bin/env bash
# Builds Qt's base modules (Core, Gui, Widgets and the windows platform plugin) for 64-bit Windows with Debian's
# MinGW-w64, once per machine. The source is Debian's own qt6-base package at the version of the installed
# qt6-base-dev, whose moc, rcc and uic the cross build uses. The result is cached, keyed by the Qt version, the
# compiler's version and a hash of the switches and the toolchain file, so a second run costs nothing.
# Progress goes to standard error; the last line on standard output is the folder Qt is installed in.
set -euo pipefail
source "$(dirname "$0")/setup.sh"

ensure_packages cmake ninja-build qt6-base-dev dpkg-dev xz-utils g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 >&2

say() { echo "build-qt-mingw: $*" >&2; }

toolchain="$nolvar_root/cmake/mingw-w64-x86_64.cmake"
source_version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
qt_version=$(dpkg-query -W -f='${source:Upstream-Version}' qt6-base-dev)
qt_version=${qt_version%%+*}
gcc_version=$(x86_64-w64-mingw32-g++-posix -dumpfullversion)

# Only what Nolvar links: Core, Gui, Widgets. Debian's source drops the wintab headers (no tablet events).
switches=(
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_SHARED_LIBS=ON
    -DQT_HOST_PATH=/usr
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DQT_BUILD_TESTS=OFF
    -DQT_BUILD_EXAMPLES=OFF
    -DFEATURE_tabletevent=OFF
    -DFEATURE_sql=OFF
    -DFEATURE_network=OFF
    -DFEATURE_dbus=OFF
    -DINPUT_opengl=no
    -DFEATURE_opengl=OFF
    -DFEATURE_vulkan=OFF
    -DFEATURE_printsupport=OFF
    -DFEATURE_concurrent=OFF
    -DFEATURE_xml=OFF
    -DFEATURE_testlib=OFF
    -DFEATURE_jpeg=OFF
    -DFEATURE_zstd=OFF
)
key=$( (printf '%s\n' "$source_version" "$gcc_version" "${switches[@]}" && cat "$toolchain") | sha256sum | cut -c1-12)
cache="${XDG_CACHE_HOME:-$HOME/.cache}/nolvar"
prefix="$cache/qt-$qt_version-mingw-gcc$gcc_version-$key"
mkdir -p "$cache"

# One build at a time: a second caller waits for the first and then takes its result.
exec 9>"$cache/qt-mingw.lock"
flock 9
# A Qt built before its licence record was kept (share/legal) is built again: the Windows bundle needs that record.
if [ -f "$prefix/.complete" ] && [ -f "$prefix/share/legal/compiled-files.txt" ]; then
    echo "$prefix"
    exit 0
fi

work="$cache/qt-mingw-work-$key"
rm -rf "$work" "$prefix"
mkdir -p "$work/apt/sources" "$work/apt/lists/partial" "$work/src"
# apt's download user must be able to write the source folder.
chmod 755 "$cache"
chmod -R 755 "$work"

# The machine's own Debian sources, as deb-src entries, in an apt setup private to this build: the machine's
# apt configuration stays as it is.
for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$work/apt/sources/$(basename "$f")"
done
if [ -f /etc/apt/sources.list ]; then
    sed -nE 's/^deb[[:space:]]+/deb-src /p' /etc/apt/sources.list >"$work/apt/sources/sources.list"
fi
apt_private=(-o Dir::Etc::SourceParts="$work/apt/sources" -o Dir::Etc::SourceList=/dev/null
    -o Dir::State::Lists="$work/apt/lists")

say "fetching Debian's source of qt6-base $source_version"
apt-get "${apt_private[@]}" update -qq >&2 || say "some source lists could not be read; trying with the rest"
(cd "$work/src" && apt-get "${apt_private[@]}" source -qq "qt6-base=$source_version" >&2)
src=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
[ -n "$src" ] || { say "no source folder after apt-get source"; exit 1; }

# Reproducible: the moments Qt's build would stamp (its resources' file times) are the source's own release.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Timestamp)
export SOURCE_DATE_EPOCH
say "configuring Qt $qt_version for MinGW-w64 (gcc $gcc_version)"
cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
    "${switches[@]}" >"$work/configure.log" 2>&1 || {
    tail -n 40 "$work/configure.log" >&2
    exit 1
}

say "building (about 26 minutes on 2 cores); log in $work/build.log"
cmake --build "$work/build" --parallel "$(nproc)" >"$work/build.log" 2>&1 || {
    tail -n 40 "$work/build.log" >&2
    exit 1
}
cmake --install "$work/build" >"$work/install.log" 2>&1
find "$prefix" -name '*.dll' -exec x86_64-w64-mingw32-strip --strip-unneeded {} +

# What the bundle's licences are made from later, kept beside Qt since the source and the build go.
/usr/bin/python3 "$nolvar_root/packaging/windows/collect-licenses.py" keep "$src" "$work/build" "$prefix/share/legal"
touch "$prefix/.complete"
rm -rf "$work"
say "installed in $prefix"
echo "$prefix"
