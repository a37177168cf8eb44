# The shell functions of the project's scripts, sourced (not run) by ./run, ./test, ./package, bench/run, the packaging
# scripts and the package tests: installing the Debian packages that are missing, reading the project's settings
# (cmake/Version.cmake), copying the tree as git tracks it, building into build/, and Xvfb with its screenshots.

nolvar_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# A setting of the project's (cmake/Version.cmake), by its name without NOLVAR_: VERSION, VENDOR, SUMMARY, ...
project_setting() {
    cmake -P "$nolvar_root/cmake/Version.cmake" "$1"
}

# Installs the Debian packages among "$@" that are not installed yet.
ensure_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    # Given to apt-get itself: sudo would drop it from the environment.
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The files of the tree as git tracks them or would track them (so a local change is packed too), or, outside a
# git checkout, everything but the build folder.
copy_tree() {
    local target=$1
    mkdir -p "$target"
    if git -C "$nolvar_root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        local list
        list=$(mktemp)
        (cd "$nolvar_root" && git ls-files -z --cached --others --exclude-standard) >"$list"
        # A file git lists but the tree lacks (deleted and not yet committed) stays out.
        (cd "$nolvar_root" && xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done; true' sh \
            <"$list" | tar --null -T - -cf -) | tar -C "$target" -xf - || {
            rm -f "$list"
            return 1
        }
        rm -f "$list"
    else
        tar -C "$nolvar_root" --exclude=./build --exclude=./.git -cf - . | tar -C "$target" -xf - || return 1
    fi
    # The modes git keeps (executable or not), whatever the builder's umask made of the folders and files.
    chmod -R u=rwX,go=rX "$target"
}

# Generates a glibc locale such as en_US.UTF-8 from Debian's locales package, unless it is there already; only
# the ones asked for, without touching /etc/locale.gen.
ensure_locale() {
    local name=$1
    locale -a 2>/dev/null | grep -qix "${name%%.*}.utf-\?8" && return 0
    ensure_packages locales
    localedef -i "${name%%.*}" -f UTF-8 "$name"
}

# The public OpenPGP key that signs a release, as ./package publishes it beside the checksums and in the repository.
release_key_file=nolvar-release-key.gpg

# Programs of another architecture (arm64) run under qemu-user's emulation, through the kernel's binfmt_misc handlers:
# Debian's qemu-user-static registers them at install on a machine that runs systemd; elsewhere they are registered
# here, from the files that package ships (with the F flag, so that they work in roots too), and it says so.
ensure_emulation() {
    ensure_packages qemu-user-static
    local binfmt=/proc/sys/fs/binfmt_misc architecture cpu sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    if [ ! -e "$binfmt/register" ]; then
        echo "Mounting the kernel's binfmt_misc file system on $binfmt for qemu-user's handlers"
        "${sudo[@]}" mount -t binfmt_misc binfmt_misc "$binfmt"
    fi
    for architecture in "$@"; do
        [ "$architecture" != "$(dpkg --print-architecture)" ] || continue
        cpu=$(dpkg-architecture -a "$architecture" -q DEB_HOST_GNU_CPU 2>/dev/null)
        [ ! -e "$binfmt/qemu-$cpu" ] || continue
        echo "Registering qemu-user's binfmt handler for $architecture ($cpu): it was not registered"
        "${sudo[@]}" sh -c 'cat "$1" >"$2"' sh "/usr/lib/binfmt.d/qemu-$cpu.conf" "$binfmt/register"
    done
}

# What building needs, and the fonts the windows are designed with.
build_packages=(cmake ninja-build g++ qt6-base-dev libgl-dev libxcb1-dev pkgconf fonts-dejavu-core fonts-wine)

# What showing the window on an X server (real or virtual) and driving it needs.
window_packages=(qt6-qpa-plugins libxkbcommon-x11-0 xvfb xauth xdotool xclip imagemagick)

build_nolvar() {
    cmake -S "$nolvar_root" -B "$nolvar_root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$nolvar_root/build" --parallel "$(nproc)"
}

# Starts Xvfb on a free display; sets DISPLAY and xvfb_pid.
start_xvfb() {
    local fifo
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    xvfb_pid=$!
    local display
    read -r -t 20 display <"$fifo" || { rm -f "$fifo"; echo "Xvfb did not start" >&2; return 1; }
    rm -f "$fifo"
    export DISPLAY=":$display"
    unset WAYLAND_DISPLAY
    # Qt wants a private runtime folder; a root shell often has none.
    if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
        XDG_RUNTIME_DIR=$(mktemp -d)
        export XDG_RUNTIME_DIR
    fi
}

# Waits until the window titled "$1" is shown and saves it as PNG in "$2".
screenshot_window() {
    local title=$1 file=$2 wid
    wid=$(timeout 30 xdotool search --sync --onlyvisible --name "^${title}\$" | head -n 1) || {
        echo "No window \"$title\" appeared" >&2
        return 1
    }
    sleep 1 # let the first paint land
    import -window "$wid" "$file"
}
