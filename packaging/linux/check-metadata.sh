#!/bin/sh
# Checks the metadata that software centres and menus read, below an installed prefix (such as /usr):
# the AppStream metainfo with appstreamcli and the desktop entry with desktop-file-validate.
#   check-metadata.sh PREFIX
# The project has no web page yet, and appstreamcli warns of that (url-homepage-missing; Debian 13's fails on it):
# that warning alone is let through. Any other warning or error, or any word from desktop-file-validate, fails.
set -eu
[ $# -eq 1 ] || {
    echo "usage: $0 PREFIX" >&2
    exit 2
}
status=0
for metainfo in "$1"/share/metainfo/*.metainfo.xml; do
    [ -e "$metainfo" ] || { echo "no AppStream metainfo in $1/share/metainfo" >&2; status=1; continue; }
    report=$(appstreamcli validate --no-net "$metainfo" 2>&1) || true
    echo "$report"
    if echo "$report" | grep -E '^[EW]: ' | grep -qv ': url-homepage-missing'; then
        echo "$metainfo: appstreamcli reports more than a missing homepage" >&2
        status=1
    fi
done
for entry in "$1"/share/applications/*.desktop; do
    [ -e "$entry" ] || { echo "no desktop entry in $1/share/applications" >&2; status=1; continue; }
    complaints=$(desktop-file-validate "$entry" 2>&1) || true
    if [ -n "$complaints" ]; then
        echo "$complaints" >&2
        status=1
    fi
done
exit $status
