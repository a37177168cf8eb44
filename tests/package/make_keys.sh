#!/usr/bin/env bash
# Makes the throwaway keys of a release test in KEYS, never kept: an OpenPGP key for the release (release.key), a
# second one that signs nothing of the release (stranger.key), each with its fingerprint (release.fpr, stranger.fpr), a
# self-signed code-signing certificate whose key has a passphrase read from a file, and a time-stamp authority's.
#   make_keys.sh KEYS
set -euo pipefail
[ $# -eq 1 ] || {
    echo "usage: $0 KEYS" >&2
    exit 2
}
keys=$(realpath -m "$1")
source "$(dirname "$0")/../../scripts/setup.sh"
source "$(dirname "$0")/gnupg.sh"
ensure_packages gnupg openssl
umask 077

rm -rf "$keys"
mkdir -p "$keys"
chmod 700 "$keys"
new_openpgp_key "$keys/release" "Nolvar release test key"
new_openpgp_key "$keys/stranger" "Someone else"

# Authenticode: a self-signed code-signing certificate valid for two days, its key kept under a passphrase read from a
# file; and the time-stamp authority's (timestamp_authority.py), valid for a month.
head -c 24 /dev/urandom | base64 >"$keys/authenticode.pass"
openssl req -x509 -newkey rsa:3072 -sha256 -days 2 -subj "/CN=Nolvar release test/O=Nolvar test publisher" \
    -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
    -passout "file:$keys/authenticode.pass" -keyout "$keys/authenticode.key" -out "$keys/authenticode.pem" 2>/dev/null
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -sha256 -days 30 \
    -subj "/CN=Nolvar release test time-stamp authority" -addext "keyUsage=critical,digitalSignature" \
    -addext "extendedKeyUsage=critical,timeStamping" -keyout "$keys/tsa.key" -out "$keys/tsa.pem" 2>/dev/null
