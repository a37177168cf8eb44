#!/usr/bin/env bash
# Signs Windows files (programs, installers) in place with Authenticode, SHA-256, when the publisher gives a code
# signing certificate and its key:
#   NOLVAR_AUTHENTICODE_CERT            the certificate, with the chain up to its authority (PEM, or DER, or PKCS#7)
#   NOLVAR_AUTHENTICODE_KEY             its private key (PEM or DER)
#   NOLVAR_AUTHENTICODE_PASSWORD_FILE   a file holding the key's passphrase, where the key has one
# Without them the files stay unsigned, and it says so. The signature is time-stamped by the time-stamp server
# (RFC 3161) that NOLVAR_TIMESTAMP_URL names, in the environment or else in cmake/Version.cmake, so that it stays
# valid once the certificate has expired: a signature without one stops being valid then, and Windows calls the
# installed program unsigned. Where the server does not answer, signing fails. Only a time-stamp setting left empty
# on purpose (NOLVAR_TIMESTAMP_URL= in the environment, or an empty setting) signs without a time stamp.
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
# Set but empty in the environment means none, on purpose.
timestamp=${NOLVAR_TIMESTAMP_URL-$(project_setting TIMESTAMP_URL)}
stamp=()
[ -z "$timestamp" ] || stamp=(-ts "$timestamp")
[ -n "$timestamp" ] || echo "sign: no time-stamp server, as the setting says: $* signed without a time stamp, valid" \
    "only while the certificate is" >&2

for file in "$@"; do
    signed="$file.signed"
    rm -f "$signed"
    osslsigncode sign "${options[@]}" "${stamp[@]}" -in "$file" -out "$signed" >"$signed.log" 2>&1 || {
        cat "$signed.log" >&2
        rm -f "$signed" "$signed.log"
        if [ -n "$timestamp" ]; then
            echo "sign: signing $file with a time stamp from $timestamp failed (is the server reachable?); it is left" \
                "unsigned. To sign without a time stamp on purpose, set NOLVAR_TIMESTAMP_URL= (empty)" >&2
        else
            echo "sign: signing $file failed" >&2
        fi
        exit 1
    }
    rm -f "$signed.log"
    mv "$signed" "$file"
    echo "sign: $(basename "$file") signed${timestamp:+, time-stamped by $timestamp}" >&2
done
