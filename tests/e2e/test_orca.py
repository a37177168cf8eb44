#!/usr/bin/python3
'''Nolvar as a blind user meets it: the real Orca screen reader on the real window, on Xvfb with the desktop's
accessibility bus (at-spi-bus-launcher), NetworkManager and logind mocked on a private system bus. What Orca says
is read from its debug log, where it writes each phrase it would speak.

usage: test_orca.py PROGRAM [unittest arguments]
'''

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import desktop as d

PROGRAM = None

# The main window's controls in their tab order from the connection name, each as a screen reader names it.
TAB_ORDER = ['Login', 'Password', 'Connect time', 'Connect date', 'Connected Now', 'Power off PC Now',
             'Power-off time', 'Power-off date', 'Disconneted Now', 'Disconnect date', 'Disconnect time',
             'Connection Name']
# A line of the log: SPEECH OUTPUT: 'phrase'{voice settings}
SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*)'\s*(\{.*\})?$", re.M)
# Orca echoes the keys it hears; those phrases say nothing of the window.
KEY_ECHOES = {'tab', 'space'}
# Orca writes its debug log through an 8 KiB buffer, so the last phrases would show only later: it is run with
# that one file opened line by line, and otherwise as it is.
ORCA_LINE_BUFFERED = '''
import builtins, runpy, sys
log = sys.argv[1]
plain_open = builtins.open
def line_buffered_log(file, mode="r", *args, **kwargs):
    if file == log and "w" in mode:
        return plain_open(file, mode, 1)
    return plain_open(file, mode, *args, **kwargs)
builtins.open = line_buffered_log
sys.argv = ["/usr/bin/orca", "--replace", "--debug-file=" + log]
runpy.run_path("/usr/bin/orca", run_name="__main__")
'''
WARNING = 'you have to shutdown'
CLOSING = 'Closing this notice does not cancel the power-off.'


def start(command, env, log):
    return subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                            start_new_session=True)


def stop(process):
    if process and process.poll() is None:
        os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()


class OrcaTest(d.ReleaseTestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix='nolvar-orca-')
        cls.desktop = d.Desktop(accessibility=False)
        cls.processes = []
        try:
            cls.desktop.start_network(d.modem_connection)
            cls.desktop.start_login()
            home = os.path.join(cls.work, 'home')
            os.makedirs(home)
            cls.output = open(os.path.join(cls.work, 'output.log'), 'w')
            # A session bus as a desktop session has it, which starts the services Orca asks for.
            session, address = d._start_reporting(['dbus-daemon', '--session', '--nofork', '--print-address={fd}'])
            cls.processes.append(session)
            # No speech server is started: Orca logs every phrase it would speak all the same.
            cls.env = dict(cls.desktop.environment(), HOME=home, DBUS_SESSION_BUS_ADDRESS=address,
                           SPEECHD_CMD='/bin/false')
            # The desktop's accessibility bus, as a session starts it; Orca switches screen reading on there.
            cls.processes.append(start(['/usr/libexec/at-spi-bus-launcher', '--launch-immediately'], cls.env,
                                       cls.output))
            cls.speech = os.path.join(cls.work, 'orca-debug.log')
            cls.processes.append(start(['/usr/bin/python3', '-c', ORCA_LINE_BUFFERED, cls.speech], cls.env,
                                       cls.output))
            try:
                d.wait_for(lambda: 'Screen reader on.' in cls.phrases_from(0), 60, 'Orca to be ready')
            except AssertionError as failure:
                raise AssertionError('%s; the end of its log: %s' % (failure, cls.log_tail())) from None
            # The program starts as a user starts it while Orca runs.
            cls.program = start([PROGRAM], cls.env, cls.output)
            cls.processes.append(cls.program)
            cls.window = cls.desktop.window_id('Kestrova', cls.program.pid)
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        for process in reversed(cls.processes):
            stop(process)
        cls.desktop.close()
        if hasattr(cls, 'output'):
            cls.output.close()
        shutil.rmtree(cls.work, ignore_errors=True)

    @classmethod
    def log_tail(cls):
        try:
            with open(cls.speech, encoding='utf-8', errors='replace') as f:
                return f.read()[-2500:]
        except FileNotFoundError:
            return '(none)'

    @classmethod
    def phrases_from(cls, offset):
        '''What Orca spoke after `offset` bytes of its log, phrase by phrase.'''
        try:
            with open(cls.speech, encoding='utf-8', errors='replace') as f:
                f.seek(offset)
                text = f.read()
        except FileNotFoundError:
            return []
        return [match.group(1).strip() for match in SPOKEN.finditer(text)]

    def mark(self):
        return os.path.getsize(self.speech)

    def said(self, mark):
        return [p for p in self.phrases_from(mark) if p.lower() not in KEY_ECHOES]

    def wait_said(self, mark, condition, timeout, what):
        def check():
            phrases = self.said(mark)
            return phrases if condition(phrases) else None
        try:
            return d.wait_for(check, timeout, what)
        except AssertionError:
            self.fail('Orca did not say %s; it said: %s' % (what, self.said(mark)))

    def test_1_tab_announces_every_control_by_name_on_the_first_walk(self):
        mark = self.mark()
        self.desktop.focus(self.window)
        self.wait_said(mark, lambda ps: any(p.startswith('Connection Name') for p in ps), 10,
                       'the field that has the focus')
        for name in TAB_ORDER:
            mark = self.mark()
            self.desktop.key('Tab')
            self.wait_said(mark, lambda ps: bool(ps), 5, 'anything after Tab towards "%s"' % name)
            time.sleep(0.8)  # what else it says of the same control
            phrases = self.said(mark)
            self.assertTrue(phrases[0].startswith(name + ' '), 'Tab to "%s": Orca said %s' % (name, phrases))

    def test_2_nothing_is_spoken_while_the_window_is_idle(self):
        # The clock labels change every second; a screen reader must not read them out.
        self.desktop.focus(self.window)
        time.sleep(2)
        mark = self.mark()
        time.sleep(6)
        self.assertEqual(self.said(mark), [])

    def test_3_the_power_off_notice_is_announced_once_as_an_alert_with_its_moment(self):
        self.desktop.focus(self.window)
        time.sleep(1)
        mark = self.mark()
        # Tab on to the button, as the walk above goes.
        for _ in range(len(TAB_ORDER)):
            self.desktop.key('Tab')
            time.sleep(0.4)
            if any(p.startswith('Power off PC Now') for p in self.said(mark)[-1:]):
                break
        else:
            self.fail('Tab never reached "Power off PC Now": %s' % self.said(mark))

        for request in ('first', 'second'):
            if request == 'second':
                # A second request brings the notice back: the user returns to the main window and asks again.
                self.desktop.focus(self.window)
                time.sleep(1.5)
            mark = self.mark()
            self.desktop.key('space')
            self.wait_said(mark, lambda ps: any(p.startswith('Cancel power-off') for p in ps), 10,
                           'the notice\'s Cancel button (%s request)' % request)
            time.sleep(4)  # the countdown runs on meanwhile
            phrases = self.said(mark)
            alerts = [p for p in phrases if p.startswith('alert ')]
            self.assertEqual(len(alerts), 1, phrases)
            self.assertRegex(alerts[0], r'^alert This PC powers off at \d\d:\d\d:\d\d\.?$')
            self.assertEqual(sum(WARNING in p for p in phrases), 1, phrases)
            self.assertEqual(sum(CLOSING in p for p in phrases), 1, phrases)
            self.assertLessEqual(sum('powers off in' in p for p in phrases), 1, phrases)


if __name__ == '__main__':
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    d.require_tools()
    for tool in ('orca', '/usr/libexec/at-spi-bus-launcher'):
        if not shutil.which(tool):
            sys.exit('Missing: ' + tool)
    PROGRAM = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
