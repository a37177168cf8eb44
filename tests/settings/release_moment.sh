#!/usr/bin/env bash
# The release's moment that cmake/Version.cmake works out from the release day (NOLVAR_SOURCE_DATE_EPOCH) is that
# day's 00:00 UTC as date(1) counts it: for the project's own day, and for a table of days around leap days, the end
# of a year and the epoch, each put in a copy of the settings.
#   release_moment.sh VERSION_CMAKE
set -uo pipefail
settings=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
own=$(sed -n 's/^set(NOLVAR_RELEASE_DATE "\(.*\)")$/\1/p' "$settings")
[ -n "$own" ] || {
    echo "no NOLVAR_RELEASE_DATE in $settings" >&2
    exit 1
}
for day in "$own" 1970-01-01 1999-12-31 2000-02-29 2000-03-01 2024-02-28 2024-02-29 2024-03-01 2026-12-31 2100-03-01; do
    sed "s/^set(NOLVAR_RELEASE_DATE \".*\")$/set(NOLVAR_RELEASE_DATE \"$day\")/" "$settings" >"$work/Version.cmake"
    got=$(cmake -P "$work/Version.cmake" SOURCE_DATE_EPOCH)
    want=$(date -u -d "$day" +%s)
    if [ "$got" != "$want" ]; then
        echo "FAILED: $day gives $got, not $want" >&2
        failures=$((failures + 1))
    fi
done
[ $failures -eq 0 ] || exit 1
echo "the release's moment is its day's 00:00 UTC ($own: $(cmake -P "$settings" SOURCE_DATE_EPOCH))"
