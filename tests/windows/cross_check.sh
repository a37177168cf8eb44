#!/usr/bin/env bash
# Cross-builds the Win32 layer, the version resource and the check program with MinGW-w64, then runs the check
# headless under Wine in a throw-away prefix. Before that, every source of the program is compiled (not linked)
# for Windows against Qt's headers, which catches code that only the Windows build would see.
# Usage: cross_check.sh SOURCE_ROOT BUILD_DIR WRITE_CASES QT_HEADERS
set -euo pipefail
root=$1 build=$2 write_cases=$3 qt=$4
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64

for tool in x86_64-w64-mingw32-g++ x86_64-w64-mingw32-windres "$wine"; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: ./test installs it" >&2; exit 1; }
done

echo "Compiling the program's sources for Windows (syntax and warnings only)"
# The definitions the program's build makes from the project's settings, as it makes them.
application_name=$(cmake -P "$root/cmake/Version.cmake" APPLICATION_NAME)
compile_only() {
    x86_64-w64-mingw32-g++ -std=c++20 -fsyntax-only -Werror -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor \
        -Wold-style-cast -DQT_NO_CAST_FROM_ASCII -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN -DNOMINMAX \
        -DNOLVAR_APPLICATION_NAME="\"$application_name\"" -DNOLVAR_NATIVE_PLATFORM=Windows \
        -D_WIN32_WINNT=0x0A00 -I"$root" -isystem "$qt" -isystem "$qt/QtCore" -isystem "$qt/QtGui" \
        -isystem "$qt/QtWidgets" "$1"
}
export -f compile_only
export root qt application_name
(cd "$root" && ls core/*.cpp system/*.cpp system/windows/*.cpp forms/*.cpp app/*.cpp bench/*.cpp) |
    xargs -P "$(nproc)" -I{} bash -c 'compile_only "$root/{}" || { echo "{} does not compile for Windows" >&2; exit 255; }'

cmake -S "$root/tests/windows/cross" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$build"

"$write_cases" "$build/cases.txt"
# What the host's resolver gives for the host name, IPv4 only, in its order; Wine's getaddrinfo asks it too.
getent ahostsv4 "$(hostname)" | awk '$2 == "STREAM" { print $1 }' >"$build/addresses.txt" || true

prefix=$(mktemp -d)
cleanup() {
    WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true
    rm -rf "$prefix"
}
trap cleanup EXIT
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml=" WINEARCH=win64
# No display: Wine's null graphics driver stands in for one.
unset DISPLAY WAYLAND_DISPLAY

# Wine's own processes keep running for a while; their output must not hold the test's pipes open.
"$wine" wineboot -i >"$build/wineboot.log" 2>&1 </dev/null
"$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >>"$build/wineboot.log" 2>&1 </dev/null
"$wineserver" -w

status=0
# The stand-in rasapi32.dll beside the check, instead of Wine's stub, for this run only.
rm -f "$build/ras.txt"
WINEDLLOVERRIDES="$WINEDLLOVERRIDES;rasapi32=n" "$wine" "$build/win32_smoke.exe" >"$build/smoke.log" 2>&1 </dev/null ||
    status=$?
"$wineserver" -w
cat "$build/smoke.log"
exit "$status"
