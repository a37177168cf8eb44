#!/usr/bin/env bash
# Makes a whole release as a publisher does, with ./package and every key it takes, into BUILD/packages, with the
# throwaway keys that make_keys.sh makes in KEYS at run time.
#   make_release.sh BUILD KEYS
set -euo pipefail
[ $# -eq 2 ] || {
    echo "usage: $0 BUILD KEYS" >&2
    exit 2
}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "$1")
keys=$(realpath -m "$2")
source "$root/scripts/setup.sh"
source "$root/tests/package/gnupg.sh"
ensure_packages gnupg openssl osslsigncode reprepro

"$root/tests/package/make_keys.sh" "$keys"
NOLVAR_SIGNING_KEY=$(cat "$keys/release.fpr") \
    NOLVAR_AUTHENTICODE_CERT="$keys/authenticode.pem" NOLVAR_AUTHENTICODE_KEY="$keys/authenticode.key" \
    NOLVAR_AUTHENTICODE_PASSWORD_FILE="$keys/authenticode.pass" NOLVAR_REPOSITORY_URL=http://127.0.0.1/nolvar/apt \
    with_gnupg_home "$keys/release.key" "$root/package" --build "$build"
