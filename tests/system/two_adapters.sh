#!/usr/bin/env bash
# Two adapters give two addresses, in the kernel's order: run print_ips in a network namespace of its own
# with two links on documentation addresses. Needs root (CI has it); exits 77 (skipped) without.
set -euo pipefail
print_ips=$1

if [ "$(id -u)" -ne 0 ] || ! unshare --net true 2>/dev/null; then
    echo "skipped: needs root and network namespaces"
    exit 77
fi

exec unshare --net bash -euo pipefail -c '
    # Dummy links where the kernel has them, else a veth pair (both ends live in this namespace).
    if ip link add nolvar0 type dummy 2>/dev/null; then
        ip link add nolvar1 type dummy
    else
        ip link add nolvar0 type veth peer name nolvar1
    fi
    first=$(ip -o link show | awk -F": " "/nolvar[01]/ {sub(/@.*/, \"\", \$2); print \$2; exit}")
    second=$([ "$first" = nolvar0 ] && echo nolvar1 || echo nolvar0)
    ip addr add 192.0.2.10/24 dev "$first"
    ip addr add 198.51.100.20/24 dev "$second"
    ip link set lo up
    ip link set nolvar0 up
    ip link set nolvar1 up
    got=$("$0")
    expected=$(printf "192.0.2.10\n198.51.100.20")
    if [ "$got" != "$expected" ]; then
        printf "expected:\n%s\ngot:\n%s\n" "$expected" "$got"
        exit 1
    fi
    echo "two adapters listed in order: $(echo $got)"
' "$print_ips"
