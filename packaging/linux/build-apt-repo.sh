#!/usr/bin/env bash
# Makes Nolvar's apt repository: a static folder (dists/ and pool/) that any web server can serve, holding the
# packages and source packages given, its index signed with the OpenPGP key KEY (from the GnuPG home, GNUPGHOME),
# made by reprepro. Users add it with the two files at its top: the public key, and nolvar.sources (written when the
# repository's address URL is known), which names the key and goes to /etc/apt/sources.list.d/. OUT is made anew:
# copy all of it to the server at URL, in place of what was there.
#   packaging/linux/build-apt-repo.sh OUT KEY URL FILE.deb|FILE.dsc...
set -euo pipefail
source "$(dirname "$0")/../../scripts/setup.sh"

[ $# -ge 4 ] || {
    echo "usage: $0 OUT KEY URL FILE.deb|FILE.dsc..." >&2
    exit 2
}
out=$(realpath -m "$1")
key=$2
url=$3
shift 3
ensure_packages reprepro gnupg >&2

# One suite for every Debian release the package installs on (Debian 12 and 13 alike), with the architectures of the
# packages given.
suite=$(project_setting REPOSITORY_SUITE)
architectures=$(for file in "$@"; do [[ $file != *.deb ]] || dpkg-deb -f "$file" Architecture; done | sort -u |
    tr '\n' ' ' | sed 's/ $//')
[ -n "$architectures" ] || architectures=$(project_setting DEB_ARCHITECTURES)
conf=$(mktemp -d)
trap 'rm -rf "$conf"' EXIT
mkdir -p "$conf/conf"
cat >"$conf/conf/distributions" <<EOF
Origin: Nolvar
Label: Nolvar
Suite: $suite
Codename: $suite
Architectures: $architectures source
Components: main
Description: Nolvar, $(project_setting SUMMARY_CLAUSE)
SignWith: $key
EOF
rm -rf "$out"
mkdir -p "$out"
repo=(reprepro --silent --basedir "$conf" --outdir "$out")
for file in "$@"; do
    case $file in
    *.dsc) "${repo[@]}" includedsc "$suite" "$file" ;;
    *.deb) "${repo[@]}" includedeb "$suite" "$file" ;;
    *)
        echo "$file is neither a .deb nor a .dsc" >&2
        exit 2
        ;;
    esac
done
[ -s "$out/dists/$suite/InRelease" ] || {
    echo "reprepro signed no InRelease with $key" >&2
    exit 1
}

# apt reads a binary keyring in Signed-By on every release (Debian 13's sqv as Debian 12's gpgv).
gpg --batch --export "$key" >"$out/$release_key_file"
if [ -n "$url" ]; then
    cat >"$out/nolvar.sources" <<EOF
Types: deb deb-src
URIs: $url
Suites: $suite
Components: main
Architectures: $architectures
Signed-By: /etc/apt/keyrings/$release_key_file
EOF
fi
echo "$out"
