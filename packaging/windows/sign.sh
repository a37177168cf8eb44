#!/usr/bin/env bash
# Signs Windows files (programs, installers) in place with Authenticode, SHA-256, when the publisher gives a code
# signing certificate and its key:
#   NOLVAR_AUTHENTICODE_CERT            the certificate, with the chain up to its authority (PEM, or DER, or PKCS#7)
#   NOLVAR_AUTHENTICODE_KEY             its private key (PEM or DER)
#   NOLVAR_AUTHENTICODE_PASSWORD_FILE   a file holding the key's passphrase, where the key has one
# Without them the files stay unsigned, and it says so. The signature is time-stamped by the project's time-stamp
# server (NOLVAR_TIMESTAMP_URL in cmake/Version.cmake) where it answers, so that it stays valid once the certificate
# has expired; where it cannot be reached the files are signed without a time stamp, and it says so.
#   packaging/windows/sign.sh FILE...
set -euo pipefail
source "$(dirname "$0")/../../scripts/setup.sh"

cert=${NOLVAR_AUTHENTICODE_CERT:-}
key=${NOLVAR_AUTHENTICODE_KEY:-}
if [ -z "$cert" ] && [ -z "$key" ]; then
    echo "sign: no Authenticode certificate given (NOLVAR_AUTHENTICODE_CERT, NOLVAR_AUTHENTICODE_KEY): $* left unsigned" >&2
    exit 0
fi
[ -n "$cert" ] && [ -n "$key" ] || {
    echo "sign: NOLVAR_AUTHENTICODE_CERT and NOLVAR_AUTHENTICODE_KEY go together: give both, or neither" >&2
    exit 2
}
for f in "$cert" "$key" ${NOLVAR_AUTHENTICODE_PASSWORD_FILE:+"$NOLVAR_AUTHENTICODE_PASSWORD_FILE"}; do
    [ -r "$f" ] || {
        echo "sign: cannot read $f" >&2
        exit 2
    }
done
ensure_packages osslsigncode >&2

options=(-certs "$cert" -key "$key" -h sha256 -n Nolvar)
# The passphrase is read from its file by osslsigncode itself: it is on no command line.
[ -z "${NOLVAR_AUTHENTICODE_PASSWORD_FILE:-}" ] || options+=(-readpass "$NOLVAR_AUTHENTICODE_PASSWORD_FILE")
homepage=$(project_setting HOMEPAGE)
[ -z "$homepage" ] || options+=(-i "$homepage")
timestamp=$(project_setting TIMESTAMP_URL)

for file in "$@"; do
    signed="$file.signed"
    rm -f "$signed"
    if [ -n "$timestamp" ] && osslsigncode sign "${options[@]}" -ts "$timestamp" -in "$file" -out "$signed" \
        >"$signed.log" 2>&1; then
        echo "sign: $(basename "$file") signed, time-stamped by $timestamp" >&2
    else
        [ -z "$timestamp" ] || echo "sign: the time-stamp server $timestamp did not answer: $(basename "$file") is" \
            "signed without a time stamp, valid only while the certificate is" >&2
        rm -f "$signed"
        osslsigncode sign "${options[@]}" -in "$file" -out "$signed" >"$signed.log" 2>&1 || {
            cat "$signed.log" >&2
            rm -f "$signed" "$signed.log"
            echo "sign: signing $file failed" >&2
            exit 1
        }
        echo "sign: $(basename "$file") signed" >&2
    fi
    rm -f "$signed.log"
    mv "$signed" "$file"
done
