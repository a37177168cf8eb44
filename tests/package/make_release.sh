#!/usr/bin/env bash
# Makes a whole release as a publisher does, with ./package and every key it takes, into BUILD/packages: throwaway
# keys made here at run time in KEYS (an Ed25519 OpenPGP key, a second one that signs nothing of the release, and a
# self-signed code-signing certificate whose key has a passphrase), never kept.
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
ensure_packages gnupg openssl osslsigncode reprepro

rm -rf "$keys"
mkdir -p "$keys"
chmod 700 "$keys"
# An OpenPGP key as Debian 13's apt takes it (Ed25519), in a GnuPG home of its own; the other key is a stranger's.
new_openpgp_key() {
    local home=$1 name=$2
    mkdir -m 700 "$home"
    GNUPGHOME=$home gpg --batch --quiet --passphrase '' --quick-gen-key "$name <release-test@example.invalid>" \
        ed25519 sign 1d
    GNUPGHOME=$home gpg --batch --with-colons --list-secret-keys | awk -F: '/^fpr/ {print $10; exit}' >"$home.fpr"
}
new_openpgp_key "$keys/gnupg" "Nolvar release test key"
new_openpgp_key "$keys/other-gnupg" "Someone else"

# Authenticode: a self-signed code-signing certificate, its key kept under a passphrase read from a file.
head -c 24 /dev/urandom | base64 >"$keys/authenticode.pass"
openssl req -x509 -newkey rsa:3072 -sha256 -days 2 -subj "/CN=Nolvar release test/O=Nolvar test publisher" \
    -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
    -passout "file:$keys/authenticode.pass" -keyout "$keys/authenticode.key" -out "$keys/authenticode.pem" 2>/dev/null

GNUPGHOME="$keys/gnupg" NOLVAR_SIGNING_KEY=$(cat "$keys/gnupg.fpr") \
    NOLVAR_AUTHENTICODE_CERT="$keys/authenticode.pem" NOLVAR_AUTHENTICODE_KEY="$keys/authenticode.key" \
    NOLVAR_AUTHENTICODE_PASSWORD_FILE="$keys/authenticode.pass" NOLVAR_REPOSITORY_URL=http://127.0.0.1/nolvar/apt \
    "$root/package" --build "$build"
