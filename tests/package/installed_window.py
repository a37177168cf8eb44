#!/usr/bin/python3
'''The installed package's window, as a user meets it after apt install: /usr/bin/Nolvar started in ROOT (a Debian
root with the package installed, of this machine's architecture or of another one, run under qemu-user's emulation)
on an X server and buses of this side's own (tests/e2e/desktop.py: Xvfb, NetworkManager and logind mocked): the X
server through its abstract socket, which the root shares, the buses through their sockets, bound into the root's
/tmp where they are in this side's (the caller's mount namespace keeps the binds to itself). Its window must show in the faces it is designed with, carry
the X11 class its desktop entry names, and show its labels as a screen reader reads them (the clock running, the
connection kind NetworkManager gives); "&Power off PC Now" must ask logind for a power-off 30 s ahead. The window's
screenshot goes to SHOT.

usage: installed_window.py ROOT SHOT
'''

import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'e2e'))
import desktop as d  # noqa: E402


def check(condition, message):
    if not condition:
        raise SystemExit('installed window FAILED: %s [on %s]' % (message, d.RELEASE))


def main(root, shot):
    entry = os.path.join(root, 'usr/share/applications/nolvar.desktop')
    with open(entry) as f:
        startup_class = re.search(r'^StartupWMClass=(.*)$', f.read(), re.M).group(1)
    runtime = os.path.join(root, 'tmp/nolvar-runtime')
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    work = tempfile.mkdtemp(prefix='nolvar-installed-')
    desktop = d.Desktop()
    program = None
    try:
        for address in (desktop.system_bus, desktop.session_bus):
            socket = re.match(r'unix:path=([^,]+)', address).group(1)
            inside = root + socket
            open(inside, 'w').close()
            subprocess.run(['mount', '--bind', socket, inside], check=True)
        desktop.start_network(d.modem_connection)
        desktop.start_login()
        program = d.Program(desktop, None, work, command=['/usr/sbin/chroot', root, '/usr/bin/Nolvar'],
                            environment={'XDG_RUNTIME_DIR': '/tmp/nolvar-runtime', 'QT_QPA_PLATFORM': 'xcb'})
        pid = program.process.pid

        # Drawn in the faces it is designed with: the process maps Tahoma from fonts-wine.
        with open('/proc/%d/maps' % pid) as f:
            fonts = sorted(set(re.findall(r'/\S+\.(?:ttf|otf|pfb)', f.read())))
        check(any(font.endswith('/usr/share/wine/fonts/tahoma.ttf') for font in fonts),
              'the program did not load Tahoma from fonts-wine: %s' % ' '.join(fonts))
        # A dock matches the window to its entry by the window's X11 class.
        wm_class = subprocess.run(['xprop', '-id', program.window, 'WM_CLASS'], env={'DISPLAY': desktop.display},
                                  stdout=subprocess.PIPE, text=True, check=True).stdout
        check(', "%s"' % startup_class in wm_class,
              "the window's class (%s) is not the desktop entry's StartupWMClass=%s" % (wm_class.strip(),
                                                                                      startup_class))

        # Its labels, as a screen reader reads them: the clock runs, and the connection kind is NetworkManager's.
        main_window = program.main()
        clock = main_window.after('label', 'Time').name
        check(re.match(r'^\d\d:\d\d:\d\d$', clock), 'the clock shows "%s"' % clock)
        d.wait_for(lambda: main_window.after('label', 'Time').name != clock, 10, 'the clock to move on')
        connection = main_window.after('label', 'Connection  ').name
        check(connection == 'Modem Connection', 'the connection kind reads "%s"' % connection)
        desktop.screenshot(program.window, shot)

        # The power-off, asked of logind for 30 s ahead.
        desktop.focus(program.window)
        pressed = time.time()
        desktop.key('alt+p')
        scheduled = d.wait_for(lambda: desktop.login.calls('ScheduleShutdown'), 20, 'ScheduleShutdown')
        kind, usec = scheduled[0]
        check(kind == 'poweroff', 'logind was asked for "%s"' % kind)
        check(abs(usec / 1e6 - (pressed + 30)) < 5, 'logind was asked for %.1f s ahead' % (usec / 1e6 - pressed))
        check(desktop.login.calls('PowerOff') + desktop.login.calls('Reboot') == [], 'logind was asked to power off now')
        print('installed window: shown in its faces with its class and labels (clock %s, %s), screenshot in %s; '
              'power-off asked of logind for %.0f s ahead' % (clock, connection, shot, usec / 1e6 - pressed))
    except AssertionError as failure:
        output = d.program_output(program) if program else ''
        raise SystemExit('installed window FAILED: %s; the program wrote: %s' % (failure, output or 'nothing'))
    finally:
        if program:
            program.stop()
        desktop.close()


if __name__ == '__main__':
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]))
