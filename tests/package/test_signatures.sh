#!/usr/bin/env bash
# What a user who downloads the release can check, as a user checks it: the checksums' signature with gpgv and the
# published key, every file against the checksums, the Windows program and installer's Authenticode signatures
# with osslsigncode, and the repository's signed index. Each check must also fail where it should: a byte changed
# in a package, in the checksums, in the signed Windows files, or a signature by another key.
#   test_signatures.sh PACKAGES KEYS WORK
set -uo pipefail
[ $# -eq 3 ] || {
    echo "usage: $0 PACKAGES KEYS WORK" >&2
    exit 2
}
packages=$(realpath "$1")
keys=$(realpath "$2")
work=$(realpath -m "$3")
source "$(dirname "$0")/../../scripts/setup.sh"
source "$(dirname "$0")/gnupg.sh"
ensure_packages gpgv osslsigncode msitools unzip

failures=0
check() {
    local rc=$1 message=$2
    if [ "$rc" -ne 0 ]; then
        echo "FAILED: $message" >&2
        failures=$((failures + 1))
    fi
}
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
version=$(project_setting VERSION)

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
for wanted in "nolvar_$version-1_amd64.deb" "nolvar_$version-1.dsc" "nolvar_$version.orig.tar.xz" \
    "Nolvar-$version-x64.msi" "Nolvar-$version-windows-x64.zip"; do
    grep -q "  $wanted\$" SHA256SUMS
    check $? "the release has no $wanted"
done

# Authenticode: the installer, and the program in the zip and in the installer, signed with the publisher's
# certificate (its own authority here: self-signed).
authenticode_ok() {
    osslsigncode verify -CAfile "$keys/authenticode.pem" -in "$1" >"$work/verify.log" 2>&1 &&
        grep -q 'Signature verification: ok' "$work/verify.log"
}
authenticode_ok "Nolvar-$version-x64.msi"
check $? "the installer's signature does not verify: $(tail -n 5 "$work/verify.log")"
unzip -q -o "Nolvar-$version-windows-x64.zip" -d "$work/zip"
zip_exe="$work/zip/Nolvar-$version-windows-x64/Nolvar.exe"
authenticode_ok "$zip_exe"
check $? "Nolvar.exe in the zip is not signed: $(tail -n 5 "$work/verify.log")"
msiextract -C "$work/msi" "Nolvar-$version-x64.msi" >/dev/null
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
pooled=$(find "$repo/pool" -name "nolvar_$version-1_amd64.deb")
cmp -s "$pooled" "nolvar_$version-1_amd64.deb"
check $? "the repository holds another nolvar_$version-1_amd64.deb than the release"
cmp -s "$repo/$release_key_file" "$key"
check $? "the repository's key is not the release's"
for line in "URIs: http://127.0.0.1/nolvar/apt" "Suites: $suite" "Signed-By: /etc/apt/keyrings/$release_key_file"; do
    grep -qx "$line" "$repo/nolvar.sources"
    check $? "nolvar.sources lacks \"$line\""
done

# What must be refused.
cp "nolvar_$version-1_amd64.deb" "$work/original.deb"
tamper "nolvar_$version-1_amd64.deb"
sha256sum --check --strict --quiet SHA256SUMS >"$work/sums.log" 2>&1
[ $? -ne 0 ] && grep -q "nolvar_$version-1_amd64.deb: FAILED" "$work/sums.log"
check $? "a changed byte in the .deb went through sha256sum --check"
cp "$work/original.deb" "nolvar_$version-1_amd64.deb"

cp SHA256SUMS "$work/SHA256SUMS.original"
tamper SHA256SUMS
! cmp -s SHA256SUMS "$work/SHA256SUMS.original" && ! gpgv --keyring "$key" SHA256SUMS.asc SHA256SUMS 2>/dev/null
check $? "gpgv took SHA256SUMS.asc for a changed SHA256SUMS"
cp "$work/SHA256SUMS.original" SHA256SUMS

with_gnupg_home "$keys/stranger.key" gpg --batch --yes --armor --detach-sign --output "$work/other.asc" SHA256SUMS
! gpgv --keyring "$key" "$work/other.asc" SHA256SUMS 2>/dev/null
check $? "gpgv took a signature by another key for the release's"

for signed in "Nolvar-$version-x64.msi" "$zip_exe"; do
    cp "$signed" "$work/tampered"
    tamper "$work/tampered"
    ! authenticode_ok "$work/tampered"
    check $? "osslsigncode verified $(basename "$signed") with one byte changed"
done

[ $failures -eq 0 ] || exit 1
echo "signatures: the checksums, the Windows files and the repository verify, and each refuses a changed byte"
