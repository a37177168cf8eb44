#!/usr/bin/env bash
# Makes a whole release as a publisher does, with ./package and every key it takes, into BUILD/packages, with the
# throwaway keys that make_keys.sh makes in KEYS at run time; the Windows files are time-stamped by a time-stamp
# authority of the test's own on 127.0.0.1 (timestamp_authority.py), whose answers go to KEYS/tsa/answers.log.
# In two steps, as a publisher may make it too, so that the Debian half can be tested while Qt for MinGW is built:
#   make_release.sh BUILD KEYS debian    the keys, then the source package, the Debian packages and the signed
#                                        repository (./package deb repo)
#   make_release.sh BUILD KEYS windows   then the installer and the zip, signed and time-stamped, and the checksums of
#                                        the whole release, signed (./package msi)
set -euo pipefail
[ $# -eq 3 ] && { [ "$3" = debian ] || [ "$3" = windows ]; } || {
    echo "usage: $0 BUILD KEYS debian|windows" >&2
    exit 2
}
half=$3
source "$(dirname "$0")/../../scripts/setup.sh"
source "$nolvar_root/tests/package/gnupg.sh"
build=$(realpath -m "$1")
keys=$(realpath -m "$2")
ensure_packages gnupg openssl osslsigncode reprepro
export NOLVAR_REPOSITORY_URL=http://127.0.0.1/nolvar/apt

if [ "$half" = debian ]; then
    # Cross-building the other architectures' packages takes a clean root, and so root.
    [ "$(id -u)" -eq 0 ] || {
        echo "the release skipped: it needs root, for the clean root its packages are cross-built in" >&2
        exit 77
    }
    "$nolvar_root/tests/package/make_keys.sh" "$keys"
    NOLVAR_SIGNING_KEY=$(cat "$keys/release.fpr") \
        with_gnupg_home "$keys/release.key" "$nolvar_root/package" --build "$build" deb repo
    exit 0
fi
[ -s "$keys/release.fpr" ] || {
    echo "no keys in $keys: the Debian half of the release comes first (make_release.sh BUILD KEYS debian)" >&2
    exit 1
}

mkdir -p "$keys/tsa"
/usr/bin/python3 "$nolvar_root/tests/package/timestamp_authority.py" "$keys/tsa" "$keys/tsa.pem" "$keys/tsa.key" \
    "$keys/tsa/address" 2>"$keys/tsa/server.log" &
authority=$!
trap 'kill $authority 2>/dev/null' EXIT
for _ in $(seq 50); do
    [ -s "$keys/tsa/address" ] && break
    sleep 0.1
done
[ -s "$keys/tsa/address" ] || {
    cat "$keys/tsa/server.log" >&2
    echo "the time-stamp authority did not start" >&2
    exit 1
}

NOLVAR_TIMESTAMP_URL=$(cat "$keys/tsa/address") NOLVAR_SIGNING_KEY=$(cat "$keys/release.fpr") \
    NOLVAR_AUTHENTICODE_CERT="$keys/authenticode.pem" NOLVAR_AUTHENTICODE_KEY="$keys/authenticode.key" \
    NOLVAR_AUTHENTICODE_PASSWORD_FILE="$keys/authenticode.pass" \
    with_gnupg_home "$keys/release.key" "$nolvar_root/package" --build "$build" msi
