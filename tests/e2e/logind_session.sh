#!/bin/sh
# The test user's desktop session in a booted root (started by test_logind.py inside a login session of its own):
# an X server, a session bus that is also the accessibility bus, and the installed Nolvar started from them as a
# desktop starts it. The shared folder SHARE receives the session's address (session.env), the program's process
# id and everything they write.
#   logind_session.sh SHARE
set -eu
share=$1
display=:7
bus="unix:path=$share/session-bus"

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$share/xvfb.log" 2>&1 &
dbus-daemon --config-file=/e2e-dbus/private-bus.conf --address="$bus" --nofork >"$share/bus.log" 2>&1 &
DBUS_SESSION_BUS_ADDRESS=$bus /usr/bin/python3 -m dbusmock --session -t /e2e/a11y_bus.py -p "{\"address\": \"$bus\"}" >"$share/a11y.log" 2>&1 &
for _ in $(seq 100); do
    if [ -S "/tmp/.X11-unix/X${display#:}" ] && DBUS_SESSION_BUS_ADDRESS=$bus dbus-send --session --print-reply \
        --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null |
        grep -q 'boolean true'; then
        break
    fi
    sleep 0.1
done
printf 'DISPLAY=%s\nDBUS_SESSION_BUS_ADDRESS=%s\n' "$display" "$bus" >"$share/session.env"
echo $$ >"$share/nolvar.pid"
exec env DISPLAY="$display" DBUS_SESSION_BUS_ADDRESS="$bus" QT_QPA_PLATFORM=xcb /usr/bin/Nolvar >"$share/nolvar.log" 2>&1
