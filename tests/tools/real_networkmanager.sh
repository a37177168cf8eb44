#!/usr/bin/env bash
# nolvar-dial against the real NetworkManager and a real OpenVPN server that checks the login and password.
#
# Two network namespaces of the test's own, joined by a veth pair on documentation addresses: the server's
# (198.51.100.1, tunnel 203.0.113.0/24) and NetworkManager's (198.51.100.2, a wired profile). NetworkManager runs
# on a private bus, with its profiles, state and /run private to its namespace, so the machine's own network,
# bus and NetworkManager setup are never touched. Needs root, /dev/net/tun and network namespaces; exits 77
# (skipped) without them.
#
# usage: real_networkmanager.sh NOLVAR_DIAL
set -uo pipefail
dial=$1

# In a process namespace of its own, where this script is the first process: it collects every helper that
# NetworkManager leaves behind, and whatever still runs when it ends goes with it.
if [ -z "${NOLVAR_OWN_PIDS:-}" ] && [ "$(id -u)" -eq 0 ]; then
    # The outer process ID names the namespaces and links, which the machine shares: inside, every run is PID 1.
    NOLVAR_OWN_PIDS=$$ exec unshare --pid --fork --kill-child --mount-proc "$0" "$@"
fi

skip() {
    echo "skipped: $*"
    exit 77
}
[ "$(id -u)" -eq 0 ] || skip "needs root"
[ -c /dev/net/tun ] || skip "no /dev/net/tun"
for tool in NetworkManager nmcli openvpn openssl dbus-daemon ip; do
    command -v "$tool" >/dev/null || skip "$tool is missing (./test installs it where no init system runs services)"
done

failures=0
check() { # check DESCRIPTION COMMAND...
    if "${@:2}"; then
        echo "ok   $1"
    else
        echo "FAIL $1"
        failures=$((failures + 1))
    fi
}

work=$(mktemp -d /tmp/nolvar-nm.XXXXXX)
chmod 755 "$work"
tag=nv${NOLVAR_OWN_PIDS:-$$}
server_ns=${tag}s nm_ns=${tag}n
server_if=${tag}s nm_if=${tag}n
pids=()
links_before=$(ip -o link show | awk -F': ' '{print $2}' | sort)

cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null
    done
    # NetworkManager's VPN helpers and the client openvpn live in its namespace: end whatever is left there.
    for ns in "$nm_ns" "$server_ns"; do
        ip netns pids "$ns" 2>/dev/null | xargs -r kill -9 2>/dev/null
        ip netns del "$ns" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT

ip netns add "$server_ns" && ip netns add "$nm_ns" || skip "cannot make network namespaces"
ip link add "$server_if" type veth peer name "$nm_if" || skip "cannot make a veth pair"
ip link set "$server_if" netns "$server_ns"
ip link set "$nm_if" netns "$nm_ns"
ip -n "$server_ns" addr add 198.51.100.1/24 dev "$server_if"
ip -n "$server_ns" link set lo up
ip -n "$server_ns" link set "$server_if" up
ip -n "$nm_ns" link set lo up

# --- the OpenVPN server: an EC certificate, and a login check that logs what it received
(
    cd "$work" || exit 1
    openssl ecparam -name prime256v1 -genkey -noout -out ca.key
    openssl req -x509 -new -key ca.key -subj /CN=nolvar-test-ca -days 2 -out ca.crt
    openssl ecparam -name prime256v1 -genkey -noout -out server.key
    openssl req -new -key server.key -subj /CN=server -out server.csr
    printf 'extendedKeyUsage=serverAuth\nkeyUsage=digitalSignature,keyAgreement\n' >server.ext
    openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 -extfile server.ext \
        -out server.crt
) >"$work/openssl.log" 2>&1 || { cat "$work/openssl.log"; exit 1; }
cat >"$work/check-login.sh" <<EOF
#!/bin/sh
# The file holds the login and the password, one a line; each attempt is logged as login, a bar, the password.
{ sed -n 1p "\$1" | tr -d '\n'; printf '|'; sed -n 2p "\$1"; } >>"$work/received.log"
[ "\$(sed -n 1p "\$1")" = 'anna maria' ] && [ "\$(sed -n 2p "\$1")" = 's3cr et #1\\' ]
EOF
chmod 755 "$work/check-login.sh"
cat >"$work/server.conf" <<EOF
dev tun
proto udp
local 198.51.100.1
port 1194
topology subnet
server 203.0.113.0 255.255.255.0
ca $work/ca.crt
cert $work/server.crt
key $work/server.key
dh none
verify-client-cert none
username-as-common-name
script-security 2
auth-user-pass-verify $work/check-login.sh via-file
keepalive 10 60
verb 3
EOF
ip netns exec "$server_ns" openvpn --config "$work/server.conf" >"$work/server.log" 2>&1 &
pids+=($!)

# --- a private system bus, on a socket path both namespaces reach
cat >"$work/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$work/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="root"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_type="method_return"/>
    <allow send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="signal"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
  </policy>
</busconfig>
EOF
dbus-daemon --config-file="$work/bus.conf" --nofork >"$work/bus.log" 2>&1 &
pids+=($!)
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/bus
for _ in $(seq 50); do [ -S "$work/bus" ] && break; sleep 0.1; done

# --- NetworkManager: a wired profile on its end of the pair and the VPN profile, all private to the test
mkdir -p "$work/nm/connections" "$work/nm/conf.d" "$work/nm/system.d" "$work/nm/run" "$work/nm/lib"
cat >"$work/nm/NetworkManager.conf" <<EOF
[main]
plugins=keyfile
no-auto-default=*
dns=none
rc-manager=unmanaged
systemd-resolved=false
hostname-mode=none
auth-polkit=false
dhcp=internal
firewall-backend=none

[keyfile]
path=$work/nm/connections

[connectivity]
enabled=false
EOF
cat >"$work/nm/connections/Wired.nmconnection" <<EOF
[connection]
id=Wired
type=ethernet
interface-name=$nm_if
autoconnect=true

[ipv4]
method=manual
address1=198.51.100.2/24,198.51.100.1

[ipv6]
method=disabled
EOF
vpn_profile() { # vpn_profile NAME [PORT]: a profile as the desktop's settings make it, with a placeholder login
    cat >"$work/nm/connections/$1.nmconnection" <<EOF
[connection]
id=$1
type=vpn
autoconnect=false

[vpn]
service-type=org.freedesktop.NetworkManager.openvpn
connection-type=password
remote=198.51.100.1
${2:+port=$2}
ca=$work/ca.crt
remote-cert-tls=server
username=placeholder
password-flags=2

[ipv4]
method=auto
never-default=true

[ipv6]
method=disabled
EOF
}
vpn_profile "My VPN"
# Nothing listens on this port: the client keeps trying, so a dial to it stays under way.
vpn_profile "Silent VPN" 1195
chmod 600 "$work/nm/connections/"*

# ip netns exec gives NetworkManager a mount namespace of its own: /run and its state folders are private
# there (its runtime folder outlives one run of it, as /run does a restart of the service), and a read-only /sys keeps it from waiting for udev, which does not run here. The private bus also
# answers at the system bus's usual place there, for the VPN helpers that openvpn starts with a bare
# environment.
start_networkmanager() { # sets nm_pid
ip netns exec "$nm_ns" sh -c '
    mount -t tmpfs nolvar-run /run &&
    mkdir -p /run/NetworkManager /run/dbus &&
    mount --bind "$1/nm/run" /run/NetworkManager &&
    touch /run/dbus/system_bus_socket &&
    mount --bind "$1/bus" /run/dbus/system_bus_socket &&
    mount --bind "$1/nm/lib" /var/lib/NetworkManager &&
    mount -o remount,ro /sys &&
    exec NetworkManager --no-daemon --debug --config="$1/nm/NetworkManager.conf" \
        --config-dir="$1/nm/conf.d" --system-config-dir="$1/nm/system.d" --intern-config="$1/nm/intern.conf" \
        --state-file="$1/nm/state" --pid-file="$1/nm/pid"' nm "$work" >>"$work/nm.log" 2>&1 &
nm_pid=$!
pids+=("$nm_pid")
}
start_networkmanager

active() { nmcli -t -f NAME,STATE connection show --active 2>/dev/null; }
wired_up() { active | grep -qx 'Wired:activated'; }
vpn_up() { active | grep -q '^My VPN:'; }
for _ in $(seq 100); do wired_up && break; sleep 0.2; done
wired_up || { tail -n 40 "$work/nm.log"; echo "FAIL NetworkManager did not bring the wired profile up"; exit 1; }
for _ in $(seq 50); do grep -q 'Initialization Sequence Completed' "$work/server.log" && break; sleep 0.2; done

run_dial() { # run_dial INPUT ARGS...: sets status, output, took
    local started=$SECONDS
    output=$(printf '%s' "$1" | timeout 120 "$dial" "${@:2}" 2>"$work/dial.err")
    status=$?
    took=$((SECONDS - started))
}
attempts() { [ -f "$work/received.log" ] && wc -l <"$work/received.log" || echo 0; }

# 1. The typed login and password reach the server exactly, though the profile holds another login.
run_dial 's3cr et #1\' connect -- "My VPN" "anna maria"
check "connect exits 0 and says ok ($status: $output $(cat "$work/dial.err"))" test "$status" -eq 0 -a "$output" = ok
check "the server received exactly the typed login and password" \
    test "$(tail -n 1 "$work/received.log" 2>/dev/null)" = 'anna maria|s3cr et #1\'
check "the VPN is up" vpn_up
check "the stored profile still holds its own login" grep -qx 'username=placeholder' \
    "$work/nm/connections/My VPN.nmconnection"

# 2. Hanging up takes the VPN down and leaves the LAN, which holds the primary connection, as it was.
run_dial '' disconnect
check "disconnect exits 0 ($status: $output)" test "$status" -eq 0 -a "$output" = ok
for _ in $(seq 25); do vpn_up || break; sleep 0.2; done
check "the VPN is down" bash -c "! nmcli -t -f NAME connection show --active | grep -qx 'My VPN'"
check "the wired profile stays activated" wired_up
run_dial '' disconnect
check "with nothing dialled: nothing to hang up, exit 4 ($status: $output)" \
    test "$status" -eq 4 -a "$output" = "error: nothing to hang up"

# 3. A wrong password fails soon, is reported as refused, and is not sent again and again.
before=$(attempts)
run_dial 'wrong password' connect -- "My VPN" "anna maria"
tried=$(($(attempts) - before))
check "a wrong password is refused, exit 7 ($status: $output)" \
    test "$status" -eq 7 -a "$output" = "error: the login or password was refused"
check "it ended within 40 s (took ${took} s)" test "$took" -le 40
check "fewer than 5 attempts at the server ($tried)" test "$tried" -lt 5
check "the VPN is not up after the refusal" bash -c "! nmcli -t -f NAME connection show --active | grep -qx 'My VPN'"

# 4. An unknown name.
run_dial 'x' connect -- "No such VPN" "anna maria"
check "an unknown name gives exit 4 ($status: $output)" \
    test "$status" -eq 4 -a "$output" = 'error: there is no connection named "No such VPN"'

# 5. NetworkManager stops mid-dial (as a package upgrade restarts it): the dialer says so at once, and once it is
#    back a dial works again.
printf '%s' 's3cr et #1\' | timeout 120 "$dial" connect -- "Silent VPN" "anna maria" >"$work/silent.out" \
    2>"$work/dial.err" &
silent=$!
sleep 4
check "the dial to a silent server is still under way after 4 s" kill -0 "$silent"
kill -TERM "$nm_pid"
stopped_at=$SECONDS
wait "$silent"
status=$?
took=$((SECONDS - stopped_at))
output=$(cat "$work/silent.out")
check "NetworkManager stopped mid-dial: exit 8 and a true text ($status: $output)" \
    test "$status" -eq 8 -a "$output" = "error: NetworkManager stopped while connecting: nothing was connected"
check "the dialer ended within 10 s of NetworkManager's stop (took ${took} s)" test "$took" -le 10
for _ in $(seq 50); do kill -0 "$nm_pid" 2>/dev/null || break; sleep 0.1; done
start_networkmanager
for _ in $(seq 100); do wired_up && break; sleep 0.2; done
check "NetworkManager is back with the wired profile" wired_up
run_dial 's3cr et #1\' connect -- "My VPN" "anna maria"
check "with NetworkManager back, a dial with the right password succeeds ($status: $output)" \
    test "$status" -eq 0 -a "$output" = ok
run_dial '' disconnect

# Nothing outside the namespaces changed.
check "the machine's own links are as they were" test "$(ip -o link show | awk -F': ' '{print $2}' | sort)" = \
    "$links_before"

if [ "$failures" -ne 0 ]; then
    echo "--- NetworkManager's log: VPN, agents and secrets"
    grep -iE 'vpn|agent|secret|openvpn' "$work/nm.log" | tail -n 80
    echo "--- the server's log (last lines)"
    tail -n 20 "$work/server.log"
fi
echo "$failures failed"
[ "$failures" -eq 0 ]
