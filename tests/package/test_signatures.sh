#!/usr/bin/env bash
# What a user who downloads the release can check, as a user checks it: the checksums' signature with gpgv and the
# published key, every file against the checksums, the Windows program and installer's Authenticode signatures
# with osslsigncode, and the repository's signed index. Each check must also fail where it should: a byte changed
# in a package, in the checksums, in the signed Windows files, or a signature by another key.
#   test_signatures.sh PACKAGES KEYS WORK DSC ORIG MSI ZIP DEB...
# DSC, ORIG, MSI, ZIP and each DEB are the names of the files the release must hold (the source package and its
# tarball, the installer, the zip, a Debian package for each architecture, this machine's first, whose byte is the
# one changed).
set -uo pipefail
[ $# -ge 8 ] || {
    echo "usage: $0 PACKAGES KEYS WORK DSC ORIG MSI ZIP DEB..." >&2
    exit 2
}
packages=$(realpath "$1")
keys=$(realpath "$2")
work=$(realpath -m "$3")
dsc=$4 orig=$5 msi=$6 zip=$7
shift 7
debs=("$@")
source "$(dirname "$0")/../../scripts/setup.sh"
source "$(dirname "$0")/gnupg.sh"
source "$(dirname "$0")/checks.sh"
ensure_packages gpgv osslsigncode msitools unzip

# Flips one byte in the middle of FILE.
tamper() {
    local size
    size=$(stat -c %s "$1")
    python3 - "$1" "$((size / 2))" <<'EOF'
import sys
path, at = sys.argv[1], int(sys.argv[2])
with open(path, "r+b") as f:
    f.seek(at)
    byte = f.read(1)
    f.seek(at)
    f.write(bytes([byte[0] ^ 0x01]))
EOF
}

rm -rf "$work"
mkdir -p "$work"
cp -r "$packages" "$work/download" && cd "$work/download" || exit 1
key=./$release_key_file

# The checksums: signed by the release key, which the published key file holds.
gpgv --keyring "$key" SHA256SUMS.asc SHA256SUMS >"$work/gpgv.log" 2>&1
check $? "gpgv refused SHA256SUMS.asc with the published key: $(cat "$work/gpgv.log")"
grep -q "using EDDSA key $(cat "$keys/release.fpr")" "$work/gpgv.log"
check $? "SHA256SUMS.asc is not signed by the release key $(cat "$keys/release.fpr")"
sha256sum --check --strict --quiet SHA256SUMS
check $? "a file does not match SHA256SUMS"
for file in *; do
    [ -f "$file" ] && [[ $file != SHA256SUMS* ]] || continue
    grep -q "  $file\$" SHA256SUMS
    check $? "SHA256SUMS does not list $file"
done
for wanted in "${debs[@]}" "$dsc" "$orig" "$msi" "$zip"; do
    grep -q "  $wanted\$" SHA256SUMS
    check $? "the release has no $wanted"
done

# Authenticode: the installer, and the program in the zip and in the installer, signed with the publisher's
# certificate (its own authority here: self-signed) and time-stamped by the time-stamp authority (the test's own),
# so that the signature holds after the certificate has expired: checked three days on, when the certificate is.
later=$(($(date +%s) + 3 * 86400))
authenticode_ok() {
    osslsigncode verify -CAfile "$keys/authenticode.pem" -TSA-CAfile "$keys/tsa.pem" "${@:2}" -in "$1" \
        >"$work/verify.log" 2>&1 &&
        grep -q 'Signature verification: ok' "$work/verify.log"
}
time_stamped() {
    authenticode_ok "$1" -time "$later" && grep -q 'Timestamp Server Signature verification: ok' "$work/verify.log"
}
authenticode_ok "$msi"
check $? "the installer's signature does not verify: $(tail -n 5 "$work/verify.log")"
unzip -q -o "$zip" -d "$work/zip"
zip_exe="$work/zip/${zip%.zip}/Nolvar.exe"
authenticode_ok "$zip_exe"
check $? "Nolvar.exe in the zip is not signed: $(tail -n 5 "$work/verify.log")"
for signed in "$msi" "$zip_exe"; do
    time_stamped "$signed"
    check $? "$(basename "$signed")'s signature has no time stamp that holds after the certificate expired:" \
        "$(grep -i 'timestamp\|verification\|error' "$work/verify.log" | head -n 5)"
done
msiextract -C "$work/msi" "$msi" >/dev/null
msi_exe=$(find "$work/msi" -name Nolvar.exe | head -n 1)
cmp -s "$msi_exe" "$zip_exe"
check $? "the installer's Nolvar.exe is not the zip's"
grep -q 'Nolvar release test' "$work/verify.log"
check $? "the signature does not name the publisher's certificate"

# The repository: its index signed by the same key, with the packages of the release; nolvar.sources names them.
repo=apt
suite=$(project_setting REPOSITORY_SUITE)
gpgv --keyring "$key" --output "$work/Release" "$repo/dists/$suite/InRelease" >"$work/gpgv-repo.log" 2>&1
check $? "the repository's InRelease does not verify with the release key: $(cat "$work/gpgv-repo.log")"
for deb in "${debs[@]}"; do
    pooled=$(find "$repo/pool" -name "$deb")
    cmp -s "$pooled" "$deb"
    check $? "the repository holds another $deb than the release"
done
# The index lists binary architectures only; its sources are served without being listed.
read -ra architectures <<<"$(project_setting DEB_ARCHITECTURES)"
grep -qx "Architectures: ${architectures[*]}" "$work/Release" &&
    grep -qx "Architectures: ${architectures[*]}" "$repo/nolvar.sources"
check $? "the repository and nolvar.sources do not both serve ${architectures[*]}"
cmp -s "$repo/$release_key_file" "$key"
check $? "the repository's key is not the release's"
for line in "URIs: http://127.0.0.1/nolvar/apt" "Suites: $suite" "Signed-By: /etc/apt/keyrings/$release_key_file"; do
    grep -qx "$line" "$repo/nolvar.sources"
    check $? "nolvar.sources lacks \"$line\""
done

# What must be refused.
cp "${debs[0]}" "$work/original.deb"
tamper "${debs[0]}"
sha256sum --check --strict --quiet SHA256SUMS >"$work/sums.log" 2>&1
[ $? -ne 0 ] && grep -q "${debs[0]}: FAILED" "$work/sums.log"
check $? "a changed byte in the .deb went through sha256sum --check"
cp "$work/original.deb" "${debs[0]}"

cp SHA256SUMS "$work/SHA256SUMS.original"
tamper SHA256SUMS
! cmp -s SHA256SUMS "$work/SHA256SUMS.original" && ! gpgv --keyring "$key" SHA256SUMS.asc SHA256SUMS 2>/dev/null
check $? "gpgv took SHA256SUMS.asc for a changed SHA256SUMS"
cp "$work/SHA256SUMS.original" SHA256SUMS

with_gnupg_home "$keys/stranger.key" gpg --batch --yes --armor --detach-sign --output "$work/other.asc" SHA256SUMS
! gpgv --keyring "$key" "$work/other.asc" SHA256SUMS 2>/dev/null
check $? "gpgv took a signature by another key for the release's"

for signed in "$msi" "$zip_exe"; do
    cp "$signed" "$work/tampered"
    tamper "$work/tampered"
    ! authenticode_ok "$work/tampered"
    check $? "osslsigncode verified $(basename "$signed") with one byte changed"
done

# Signing itself: no signature without a time stamp by accident. A time-stamp server that does not answer fails the
# signing and leaves the file as it was; an empty setting, on purpose, signs without one, which no longer holds once
# the certificate has expired.
unsigned="$work/unsigned.exe"
osslsigncode remove-signature -in "$zip_exe" -out "$unsigned" >/dev/null
cp "$unsigned" "$work/refused.exe"
sign() {
    NOLVAR_AUTHENTICODE_CERT="$keys/authenticode.pem" NOLVAR_AUTHENTICODE_KEY="$keys/authenticode.key" \
        NOLVAR_AUTHENTICODE_PASSWORD_FILE="$keys/authenticode.pass" "$@"
}
! sign env NOLVAR_TIMESTAMP_URL=http://127.0.0.1:9/ "$(dirname "$0")/../../packaging/windows/sign.sh" \
    "$work/refused.exe" >"$work/refused.log" 2>&1 && cmp -s "$unsigned" "$work/refused.exe"
check $? "sign.sh went on without the time-stamp server that did not answer: $(tail -n 3 "$work/refused.log")"
cp "$unsigned" "$work/bare.exe"
sign env NOLVAR_TIMESTAMP_URL= "$(dirname "$0")/../../packaging/windows/sign.sh" "$work/bare.exe" \
    >"$work/bare.log" 2>&1 && grep -q 'signed without a time stamp' "$work/bare.log" && authenticode_ok "$work/bare.exe" &&
    ! time_stamped "$work/bare.exe"
check $? "sign.sh with an empty time-stamp setting did not sign without a time stamp: $(tail -n 3 "$work/bare.log")"

[ $failures -eq 0 ] || exit 1
echo "signatures: the checksums, the Windows files (time-stamped) and the repository verify, and each refuses a" \
    "changed byte; a time-stamp server that does not answer fails the signing"
