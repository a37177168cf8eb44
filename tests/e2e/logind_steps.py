#!/usr/bin/python3
'''One step of test_logind.py inside the booted root: what the test user does in the window of the installed
Nolvar, or what the window and logind show, read as a screen reader reads it. Run as the root's root user, on the
user's session (its X display and session bus, from SHARE/session.env); prints its findings as JSON.

usage: logind_steps.py SHARE STEP [ARGUMENT...]
  window                    waits until the main window shows
  press KEY...              gives the main window the keyboard and presses the keys; says when
  notice [TIMEOUT]          the power-off notice: its name, its labels and the seconds left it shows
  no-notice                 waits until no notice shows
  box TEXT                  waits for the message box saying TEXT; what it says
  boxes                     the message boxes that show, each as its labels
  ok                        presses Return in the message box
  cancel                    clicks the notice's "Cancel power-off"
  clock                     the time the clock label shows
  set-power-off SECOND      sets the power-off time picker to SECOND (epoch, in this minute) with the arrow keys
  logind                    the power-off that logind holds (also as the root's local time), and whether its
                            schedule file is there
  inhibitors                the locks logind lists, each with what, who, why and mode
  watch-logind SECONDS      for that long, what logind says of sleep (PrepareForSleep) and of the power-off it holds
                            (ScheduledShutdown), in order; SHARE/watching once it listens
'''

import json
import os
import sys
import time

import dbus

import desktop as d

SCHEDULE_FILE = '/run/systemd/shutdown/scheduled'


class Session:
    '''The test user's session: its screen, its accessibility bus and the program running in it.'''

    def __init__(self, share):
        d.wait_for(lambda: os.path.exists(os.path.join(share, 'nolvar.pid')), 20, 'the session to start')
        with open(os.path.join(share, 'session.env')) as f:
            env = dict(line.strip().split('=', 1) for line in f if '=' in line)
        with open(os.path.join(share, 'nolvar.pid')) as f:
            self.pid = int(f.read())
        self.screen = d.Screen(env['DISPLAY'])
        self.reader = dbus.bus.BusConnection(env['DBUS_SESSION_BUS_ADDRESS'])
        self.root = d.Node(self.reader, d.accessible_owner(self.reader, self.pid), d.ROOT)

    def windows(self):
        return [window for window in self.root.children() if window.showing()]

    def main(self):
        return d.wait_for(lambda: next((w for w in self.windows() if w.name == 'Kestrova'), None), 20,
                          'the main window')

    def press(self, *keys):
        self.screen.focus(self.screen.window_id('Kestrova', self.pid))
        at = time.time()
        self.screen.key(*keys)
        return at


def logind():
    '''logind's ScheduledShutdown (kind and moment in microseconds), and whether its schedule file exists.'''
    manager = dbus.SystemBus().get_object('org.freedesktop.login1', '/org/freedesktop/login1', introspect=False)
    kind, usec = manager.Get('org.freedesktop.login1.Manager', 'ScheduledShutdown',
                             dbus_interface='org.freedesktop.DBus.Properties')
    return {'kind': str(kind), 'usec': int(usec), 'file': os.path.exists(SCHEDULE_FILE),
            'local': time.strftime('%H:%M:%S', time.localtime(int(usec) // 1000000)) if kind else ''}


def inhibitors():
    manager = dbus.SystemBus().get_object('org.freedesktop.login1', '/org/freedesktop/login1', introspect=False)
    locks = manager.ListInhibitors(dbus_interface='org.freedesktop.login1.Manager')
    return {'locks': [{'what': str(what), 'who': str(who), 'why': str(why), 'mode': str(mode)}
                      for what, who, why, mode, _uid, _pid in locks]}


def watch_logind(share, seconds):
    from dbus.mainloop.glib import DBusGMainLoop
    from gi.repository import GLib
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SystemBus()
    heard = []

    def sleep(start):
        heard.append(['sleep', bool(start)])

    # logind announces no change of ScheduledShutdown: it is read every 20 ms.
    manager = bus.get_object('org.freedesktop.login1', '/org/freedesktop/login1', introspect=False)
    last = [None]

    def poll():
        kind, usec = manager.Get('org.freedesktop.login1.Manager', 'ScheduledShutdown',
                                 dbus_interface='org.freedesktop.DBus.Properties')
        if (kind, usec) != last[0]:
            if last[0] is not None:
                heard.append(['scheduled', str(kind), int(usec)])
            last[0] = (kind, usec)
        return True
    poll()
    bus.add_signal_receiver(sleep, 'PrepareForSleep', 'org.freedesktop.login1.Manager', 'org.freedesktop.login1',
                            '/org/freedesktop/login1')
    GLib.timeout_add(20, poll)
    loop = GLib.MainLoop()
    GLib.timeout_add(int(seconds * 1000), loop.quit)
    # Listening from here on: the test waits for this file.
    with open(os.path.join(share, 'watching'), 'w'):
        pass
    loop.run()
    return {'heard': heard}


def run(share, step, args):
    if step == 'logind':
        return logind()
    if step == 'inhibitors':
        return inhibitors()
    if step == 'watch-logind':
        return watch_logind(share, float(args[0]))
    session = Session(share)
    if step == 'window':
        session.main()
        return {'pid': session.pid}
    if step == 'press':
        return {'at': session.press(*args)}
    if step == 'notice':
        notice = d.power_off_notice(session, float(args[0]) if args else 10)
        return {'name': notice.name, 'labels': d.labels(notice), 'left': d.seconds_left(notice)}
    if step == 'no-notice':
        d.wait_for(lambda: not any(d.is_notice(w) for w in session.windows()), 10, 'the notice to close')
        return {}
    if step == 'box':
        def shown():
            return next((d.labels(box) for box in d.message_boxes(session) if args[0] in d.labels(box)), None)
        return {'labels': d.wait_for(shown, 15, 'the message box "%s"' % args[0])}
    if step == 'boxes':
        return {'boxes': [d.labels(box) for box in d.message_boxes(session)]}
    if step == 'ok':
        session.screen.focus(session.screen.window_id(d.BOX_TITLE, session.pid))
        session.screen.key('Return')
        return {}
    if step == 'cancel':
        notice = d.power_off_notice(session, 10)
        session.screen.click(notice.find('push button', d.NOTICE_CANCEL))
        return {'at': time.time()}
    if step == 'clock':
        return {'time': session.main().after('label', 'Time').name}
    if step == 'set-power-off':
        d.set_picker_ahead(session.screen, session.main(), 'POWER OFF PC', int(args[0]))
        return {'at': time.time()}
    raise SystemExit('unknown step %s' % step)


if __name__ == '__main__':
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    try:
        print(json.dumps(run(sys.argv[1], sys.argv[2], sys.argv[3:])))
    except AssertionError as failure:
        print(json.dumps({'failed': str(failure)}))
