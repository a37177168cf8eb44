#!/usr/bin/env bash
# Makes the pictures of the window that the README shows, from the tree as it is: the Linux window as ./run draws it
# on a virtual display, and the Windows program as its test under Wine shows it (building it first where needed).
#   scripts/docs-screenshots.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
./run --screenshot docs/nolvar-linux.png
./test -R '^windows_program$'
cp build/screenshots/windows-main.png docs/nolvar-windows.png
echo "docs/nolvar-linux.png and docs/nolvar-windows.png made"
