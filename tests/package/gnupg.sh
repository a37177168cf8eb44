# GnuPG homes for the release tests, made where gpg-agent's sockets fit. The agent puts its sockets in the home
# (S.gpg-agent.browser is the longest name) unless /run/user/UID exists, and a socket's whole path must fit the
# 108 bytes of a Unix socket address: a home under a deep build folder makes gpg fail with "No agent running".
# So the keys are kept as exported files in the test's keys folder, and each use imports them into a short home
# under /tmp, made for that use, whose agent is stopped and which is removed when the use ends, however it ends.
# Sourced.

# Runs COMMAND... with GNUPGHOME set to a fresh home holding the secret keys of KEY_FILES (BASE.key files from
# new_openpgp_key, comma-separated; "" for an empty home), made in NOLVAR_GNUPG_HOMES (a short folder; /tmp by
# default). Returns COMMAND's status.
with_gnupg_home() {
    local key_files=$1
    shift
    (
        home=$(mktemp -d "${NOLVAR_GNUPG_HOMES:-/tmp}/nolvar-gnupg.XXXXXX")
        trap 'GNUPGHOME=$home gpgconf --kill all 2>/dev/null; rm -rf "$home"' EXIT
        export GNUPGHOME=$home
        local file
        IFS=, read -ra files <<<"$key_files"
        for file in "${files[@]}"; do
            gpg --batch --quiet --import "$file" 2>/dev/null || {
                echo "cannot import the key $file" >&2
                exit 1
            }
        done
        "$@"
    )
}

# Makes a new Ed25519 OpenPGP key (as Debian 13's apt takes it) for NAME, valid for a day: its secret key in
# BASE.key and its fingerprint in BASE.fpr.
new_openpgp_key() {
    local base=$1 name=$2
    with_gnupg_home "" sh -c '
        umask 077
        gpg --batch --quiet --passphrase "" --quick-gen-key "$1 <release-test@example.invalid>" ed25519 sign 1d &&
        fpr=$(gpg --batch --trust-model always --with-colons --list-secret-keys |
            awk -F: "/^fpr/ {print \$10; exit}") &&
        gpg --batch --pinentry-mode loopback --passphrase "" --export-secret-keys "$fpr" >"$2.key" &&
        echo "$fpr" >"$2.fpr"' sh "$name" "$base"
}
