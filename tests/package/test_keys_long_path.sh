#!/usr/bin/env bash
# The release test's keys made and used from a build folder whose path is well over 100 characters, as a newcomer's
# clone under ~/src/github.com/... has it: each OpenPGP key is made, signs, and its signature checks with gpgv;
# afterwards no gpg-agent of the test still runs and no GnuPG home of the test is left behind.
#   test_keys_long_path.sh WORK
set -uo pipefail
[ $# -eq 1 ] || {
    echo "usage: $0 WORK" >&2
    exit 2
}
source "$(dirname "$0")/../../scripts/setup.sh"
source "$(dirname "$0")/gnupg.sh"
source "$(dirname "$0")/checks.sh"
ensure_packages gnupg gpgv

work=$(realpath -m "$1")
# Deep enough that the agent's longest socket name would not fit a Unix socket address under the keys folder.
deep=$work/a-folder-named-as-deep-clones-name-theirs/under-a-second-folder-of-the-same-kind-as-the-first
keys=$deep/release-keys
[ ${#keys} -gt 100 ] || {
    echo "the keys folder's path is only ${#keys} characters long" >&2
    exit 1
}
# This test's homes in a short folder of its own, so that what other tests running beside it make is not counted.
NOLVAR_GNUPG_HOMES=$(mktemp -d /tmp/nolvar-keys-test.XXXXXX)
export NOLVAR_GNUPG_HOMES
trap 'rm -rf "$NOLVAR_GNUPG_HOMES"' EXIT
# Its agents: those whose home is in that folder.
agents() { pgrep -af gpg-agent | grep -F -- "--homedir $NOLVAR_GNUPG_HOMES/" | cut -d' ' -f1; }
rm -rf "$work"
mkdir -p "$deep"

"$(dirname "$0")/make_keys.sh" "$keys" >"$work/make_keys.log" 2>&1
check $? "making the keys in a folder of ${#keys} characters failed: $(tail -n 5 "$work/make_keys.log")"
echo "the signed text" >"$work/text"
for key in release stranger; do
    [ -s "$keys/$key.key" ] && [ -s "$keys/$key.fpr" ]
    check $? "no $key key in $keys"
    with_gnupg_home "$keys/$key.key" sh -c 'gpg --batch --export "$1" >"$2.gpg" &&
        gpg --batch --yes --detach-sign --output "$2.sig" "$3"' sh "$(cat "$keys/$key.fpr")" "$work/$key" \
        "$work/text" >"$work/$key-sign.log" 2>&1
    check $? "the $key key did not sign: $(tail -n 5 "$work/$key-sign.log")"
    gpgv --keyring "$work/$key.gpg" "$work/$key.sig" "$work/text" >"$work/$key-gpgv.log" 2>&1
    check $? "gpgv refused the $key key's signature: $(cat "$work/$key-gpgv.log")"
done

# An agent may take a moment to go once asked.
for _ in $(seq 50); do
    [ -z "$(agents)" ] && break
    sleep 0.1
done
left=$(agents | tr '\n' ' ')
[ -z "$left" ]
check $? "gpg-agent still runs after the test: $left"
left=$(ls -d "$NOLVAR_GNUPG_HOMES"/nolvar-gnupg.* 2>/dev/null | tr '\n' ' ')
[ -z "$left" ]
check $? "GnuPG homes left behind: $left"

[ $failures -eq 0 ] || exit 1
echo "keys: made, used and checked from a folder of ${#keys} characters; no agent and no home left behind"
