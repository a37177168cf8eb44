'''A private desktop for driving the real Nolvar window: an X server (Xvfb), a
stand-in system bus with the NetworkManager and logind mocks, a session bus
with an accessibility bus, real key and mouse events through xdotool, and a
reader of the window's widgets over AT-SPI (what a screen reader sees).

Nothing here talks to the machine's own buses or services.
'''

import datetime
import glob
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import dbus
import dbus.bus

HERE = os.path.dirname(os.path.abspath(__file__))
DBUS_DIR = os.path.join(os.path.dirname(HERE), 'dbus')
PYTHON = '/usr/bin/python3'  # the interpreter dbusmock is installed for

MOCK_IFACE = 'org.freedesktop.DBus.Mock'
NM_BUS = 'org.freedesktop.NetworkManager'
NM_PATH = '/org/freedesktop/NetworkManager'
LOGIN_BUS = 'org.freedesktop.login1'
LOGIN_PATH = '/org/freedesktop/login1'

ACCESSIBLE = 'org.a11y.atspi.Accessible'
ROOT = '/org/a11y/atspi/accessible/root'
STATE_SHOWING = 25  # AtspiStateType
# The program's own texts that the tests find its windows by.
BOX_TITLE = 'Vimbrel'
NOTICE_CANCEL = 'Cancel power-off'
TIME_LEFT = re.compile(r'^This PC powers off in (\d+) s$')

# Role names as the tests spell them, from those at-spi2-core gives: 2.56 (Debian 13) calls a push button "button".
ROLE_NAMES = {'button': 'push button'}


def _release():
    '''The Debian release these tests run on, as the system says it (/etc/os-release).'''
    try:
        with open('/etc/os-release') as f:
            fields = dict(line.rstrip('\n').split('=', 1) for line in f if '=' in line)
        return fields.get('PRETTY_NAME', '').strip('"') or 'an unknown system'
    except OSError:
        return 'an unknown system'


# Said with every failure: what differs between releases (role names, desktops, screen readers) may be why.
RELEASE = _release()


class ReleaseTestCase(unittest.TestCase):
    '''A test case whose failures say which release they ran on.'''

    def _formatMessage(self, msg, standardMsg):
        return '%s [on %s]' % (super()._formatMessage(msg, standardMsg), RELEASE)

    def fail(self, msg=None):
        super().fail('%s [on %s]' % (msg, RELEASE))


class ProgramTest(ReleaseTestCase):
    '''The tests of the program on a desktop of the class's own: the desktop (with the NetworkManager mock) for all of
    them, a fresh logind mock for each, and the program and any other windows a test starts stopped after it, with
    what the program wrote shown.'''

    @classmethod
    def make_desktop(cls, work):
        '''The desktop the tests run on, its files in `work`.'''
        raise NotImplementedError

    @classmethod
    def start_desktop(cls):
        '''What the desktop starts once its buses and mocks are up (a compositor, say).'''

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix='nolvar-e2e-')
        cls.desktop = cls.make_desktop(cls.work)
        try:
            cls.desktop.start_network(modem_connection)
            cls.start_desktop()
        except BaseException:
            cls.desktop.close()
            shutil.rmtree(cls.work, ignore_errors=True)
            raise

    @classmethod
    def tearDownClass(cls):
        cls.desktop.close()
        shutil.rmtree(cls.work, ignore_errors=True)

    def setUp(self):
        self.desktop.start_login()
        self.program = None
        self.others = []

    def tearDown(self):
        for other in self.others:
            _stop(other)
        if self.program:
            self.program.stop()
            output = program_output(self.program)
            if output:
                print('\nNolvar wrote:\n' + output, file=sys.stderr)


def wait_for(condition, timeout, what):
    '''Polls condition() until it returns something true, which is returned; fails after timeout seconds.'''
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError('Timed out after %.0f s waiting for %s [on %s]' % (timeout, what, RELEASE))
        time.sleep(0.05)


def _start_reporting(command, env=None):
    '''Starts a daemon that writes one line (a display number or a bus address) to a descriptor it is given.'''
    read_end, write_end = os.pipe()
    args = [part.replace('{fd}', str(write_end)) for part in command]
    process = subprocess.Popen(args, pass_fds=(write_end,), env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    os.close(write_end)
    with os.fdopen(read_end) as report:
        line = report.readline().strip()
    if not line:
        process.kill()
        raise RuntimeError('%s did not start' % command[0])
    return process, line


def _stop(process):
    if process and process.poll() is None:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Mock:
    '''A python3-dbusmock service from one of the project's templates on a private bus.'''

    def __init__(self, bus_address, system, template, bus_name, path, parameters=None):
        env = dict(os.environ)
        env['DBUS_SYSTEM_BUS_ADDRESS' if system else 'DBUS_SESSION_BUS_ADDRESS'] = bus_address
        command = [PYTHON, '-m', 'dbusmock', '--system' if system else '--session', '-t', template]
        if parameters is not None:
            command += ['-p', json.dumps(parameters)]
        self.process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.bus = dbus.bus.BusConnection(bus_address)
        self.bus_name = bus_name
        self.path = path
        wait_for(lambda: self.bus.name_has_owner(bus_name) or self.process.poll() is not None, 20,
                 '%s on the private bus' % bus_name)
        if self.process.poll() is not None:
            raise RuntimeError('The %s mock ended at start' % bus_name)

    def mock(self, path=None):
        return dbus.Interface(self.bus.get_object(self.bus_name, path or self.path, introspect=False), MOCK_IFACE)

    def calls(self, method):
        '''The arguments of each recorded call of method, oldest first.'''
        return [list(args) for _stamp, name, args in self.mock().GetCalls() if name == method]

    def stop(self):
        _stop(self.process)
        self.bus.close()


def modem_connection(mock):
    '''What the end-to-end tests' NetworkManager mock reports: connected through a PPPoE modem line.'''
    mock.AddTypedConnection('Home DSL', 'pppoe', dbus.UInt32(2), dbus.Int32(-1), True)
    mock.SetGlobalConnectionState(dbus.UInt32(70))


class Screen:
    '''An X display driven as a user drives it: keys and clicks through xdotool, windows found and shot.'''

    def __init__(self, display):
        self.display = display

    def xdotool(self, *args):
        result = subprocess.run(['xdotool', *map(str, args)], env={'DISPLAY': self.display}, check=True,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=30)
        return result.stdout

    def key(self, *keys):
        self.xdotool('key', '--delay', 40, *keys)

    def type(self, text):
        self.xdotool('type', '--delay', 30, text)

    def click(self, node, x_fraction=0.5):
        '''Clicks into a widget at a fraction of its width, halfway down, as a mouse user would.'''
        x, y, width, height = node.extents()
        self.xdotool('mousemove', '--sync', int(x + width * x_fraction), int(y + height / 2), 'click', 1)

    def window_id(self, title, pid):
        '''The X window of the program titled so, once it is mapped.'''
        def find():
            try:
                found = self.xdotool('search', '--all', '--onlyvisible', '--pid', pid, '--name',
                                     '^%s$' % title).split()
            except subprocess.CalledProcessError:
                return None
            return found[0] if found else None
        return wait_for(find, 40, 'the window "%s" to be mapped' % title)

    def focus(self, window):
        # There is no window manager: the test gives the keyboard to the window a user would have clicked.
        self.xdotool('windowfocus', '--sync', window)

    def screenshot(self, window, path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        subprocess.run(['import', '-window', window, path], env={'DISPLAY': self.display}, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)



class Desktop(Screen):
    '''Xvfb, a stand-in system bus and a session bus (which is also the accessibility bus, unless
    accessibility is off).'''

    def __init__(self, accessibility=True):
        self.processes = []
        self.runtime_dir = tempfile.mkdtemp(prefix='nolvar-e2e-runtime-')
        os.chmod(self.runtime_dir, 0o700)
        # -noreset: by default the server resets when its last client leaves, and refuses the next program
        # that connects during the reset (a program stopped and another started at once).
        xvfb, number = _start_reporting(['Xvfb', '-displayfd', '{fd}', '-screen', '0', '1280x1024x24',
                                         '-nolisten', 'tcp', '-noreset'])
        self.processes.append(xvfb)
        super().__init__(':' + number)
        config = os.path.join(DBUS_DIR, 'private-bus.conf')
        buses = []
        for _ in range(2):
            daemon, address = _start_reporting(['dbus-daemon', '--config-file=' + config, '--nofork',
                                                '--print-address={fd}'])
            self.processes.append(daemon)
            buses.append(address)
        self.system_bus, self.session_bus = buses
        self.a11y = None
        if accessibility:
            self.a11y = Mock(self.session_bus, False, os.path.join(HERE, 'a11y_bus.py'), 'org.a11y.Bus',
                             '/org/a11y/bus', {'address': self.session_bus})
        self.reader = dbus.bus.BusConnection(self.session_bus)
        self.network = None
        self.login = None

    def start_network(self, setup):
        '''Starts the NetworkManager mock and hands its mock interface to setup.'''
        self.network = Mock(self.system_bus, True, os.path.join(DBUS_DIR, 'networkmanager_nolvar.py'), NM_BUS,
                            '/org/freedesktop')
        setup(self.network.mock())

    def start_login(self, parameters=None):
        '''(Re)starts the logind mock; parameters make it refuse.'''
        if self.login:
            self.login.stop()
        self.login = Mock(self.system_bus, True, os.path.join(DBUS_DIR, 'logind_nolvar.py'), LOGIN_BUS,
                          LOGIN_PATH, parameters)

    def environment(self):
        '''What a user's session gives a program started from it, and nothing of the test runner's.'''
        env = {
            'PATH': '/usr/local/bin:/usr/bin:/bin',
            'HOME': os.environ.get('HOME', '/root'),
            'LANG': 'C.UTF-8',
            'DISPLAY': self.display,
            'XDG_RUNTIME_DIR': self.runtime_dir,
            'DBUS_SYSTEM_BUS_ADDRESS': self.system_bus,
            'DBUS_SESSION_BUS_ADDRESS': self.session_bus,
        }
        if 'TZ' in os.environ:
            env['TZ'] = os.environ['TZ']
        return env

    def close(self):
        for mock in (self.login, self.network, self.a11y):
            if mock:
                mock.stop()
        self.reader.close()
        for process in reversed(self.processes):
            _stop(process)
        shutil.rmtree(self.runtime_dir, ignore_errors=True)


class Node:
    '''One accessible object of the program: a window, a label, an edit, a button…'''

    def __init__(self, bus, owner, path):
        self.bus = bus
        self.owner = owner
        self.path = str(path)
        self._object = bus.get_object(owner, self.path, introspect=False)

    def _get(self, interface, name):
        return self._object.Get(interface, name, dbus_interface='org.freedesktop.DBus.Properties')

    @property
    def name(self):
        return str(self._get(ACCESSIBLE, 'Name'))

    @property
    def description(self):
        return str(self._get(ACCESSIBLE, 'Description'))

    def relations(self, kind):
        '''The paths of the objects this one has the relation `kind` ('labelled by', 'label for') with.'''
        kinds = {'label for': 1, 'labelled by': 2}
        return [str(path) for relation, targets in self._object.GetRelationSet(dbus_interface=ACCESSIBLE)
                if int(relation) == kinds[kind] for _owner, path in targets]

    @property
    def role(self):
        role = str(self._object.GetRoleName(dbus_interface=ACCESSIBLE))
        return ROLE_NAMES.get(role, role)

    def showing(self):
        words = self._object.GetState(dbus_interface=ACCESSIBLE)
        return bool(words[STATE_SHOWING // 32] & (1 << STATE_SHOWING % 32))

    def children(self):
        return [Node(self.bus, self.owner, path)
                for _owner, path in self._object.GetChildren(dbus_interface=ACCESSIBLE)]

    def descendants(self):
        '''Every object below this one, in the order the program lists them.'''
        found = []
        for child in self.children():
            found.append(child)
            found.extend(child.descendants())
        return found

    def text(self):
        return str(self._object.GetText(0, -1, dbus_interface='org.a11y.atspi.Text'))

    def extents(self):
        '''Position and size on the screen.'''
        return tuple(int(v) for v in self._object.GetExtents(dbus.UInt32(0), dbus_interface='org.a11y.atspi.Component'))

    def find(self, role, name):
        for node in self.descendants():
            if node.role == role and node.name == name:
                return node
        raise AssertionError('No %s "%s" in %s [on %s]' % (role, name, self.name, RELEASE))

    def after(self, role, name, offset=1):
        '''The object listed `offset` places after the one of that role and name (a caption's value, say).'''
        nodes = self.descendants()
        for index, node in enumerate(nodes):
            if node.role == role and node.name == name:
                return nodes[index + offset]
        raise AssertionError('No %s "%s" in %s [on %s]' % (role, name, self.name, RELEASE))


def accessible_owner(bus, pid):
    '''The connection on the accessibility bus of the program with that process id: the one that serves the root.'''
    daemon = bus.get_object('org.freedesktop.DBus', '/org/freedesktop/DBus', introspect=False)

    def owner():
        for name in bus.list_names():
            if not name.startswith(':'):
                continue
            try:
                if daemon.GetConnectionUnixProcessID(name, dbus_interface='org.freedesktop.DBus') != pid:
                    continue
                Node(bus, name, ROOT).children()
                return name
            except dbus.exceptions.DBusException:
                continue
        return None
    return wait_for(owner, 20, 'the program on the accessibility bus')


class Program:
    '''The built Nolvar, copied into a folder of its own with the recording dialer beside it, and started with no
    arguments from the desktop's environment (plus `environment`) in the given language. Or, where `command` is
    given, that command (an installed Nolvar started in a root, say), the folder holding only what it writes.'''

    def __init__(self, desktop, executable, folder, language='C.UTF-8', environment=None, command=None):
        self.desktop = desktop
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        if command is None:
            self.executable = os.path.join(folder, 'Nolvar')
            shutil.copy2(executable, self.executable)
            shutil.copy2(os.path.join(HERE, 'record-dial'), os.path.join(folder, 'nolvar-dial'))
            command = [self.executable]
        self.calls_dir = os.path.join(folder, 'calls')
        shutil.rmtree(self.calls_dir, ignore_errors=True)
        self.log = open(os.path.join(folder, 'output.log'), 'w')
        environment = dict(desktop.environment(), **(environment or {}))
        environment['LANG'] = language
        self.process = subprocess.Popen(command, cwd=folder, env=environment,
                                        stdout=self.log, stderr=subprocess.STDOUT)
        try:
            self.window = self._wait_for_window()
        except AssertionError as failure:
            # Say why: the program ended, or what it wrote while it did not show its window.
            self.stop()
            raise AssertionError('%s (exit code %s; it wrote: %s)' % (failure, self.process.returncode,
                                                                      program_output(self) or 'nothing')) from None

    def _wait_for_window(self):
        '''The main window's X window once it is mapped; the accessible root is read then.'''
        window = self.desktop.window_id('Kestrova', self.process.pid)
        self.root = Node(self.desktop.reader, self._accessible_owner(), ROOT)
        return window

    def _accessible_owner(self):
        return accessible_owner(self.desktop.reader, self.process.pid)

    def windows(self):
        '''The program's windows on the screen (hidden ones stay listed over AT-SPI, marked as not showing).'''
        return [window for window in self.root.children() if window.showing()]

    def window_titled(self, title, timeout=10):
        def find():
            for node in self.windows():
                if node.name == title:
                    return node
            return None
        return wait_for(find, timeout, 'the window "%s"' % title)

    def main(self):
        return self.window_titled('Kestrova')

    def calls(self):
        '''Each finished call of the dialer, oldest first: started (epoch seconds), arguments, environment, stdin.'''
        if not os.path.isdir(self.calls_dir):
            return []
        found = []
        for entry in os.listdir(self.calls_dir):
            call = os.path.join(self.calls_dir, entry)
            if not os.path.exists(os.path.join(call, 'done')):
                continue

            def read(name):
                with open(os.path.join(call, name), 'rb') as f:
                    return f.read()
            found.append({
                'started': float(read('started')),
                'args': [a.decode() for a in read('args').split(b'\0')[:-1]],
                'environ': [e.decode(errors='replace') for e in read('environ').split(b'\0') if e],
                'stdin': read('stdin').decode(),
            })
        return sorted(found, key=lambda c: c['started'])

    def wait_exit(self, timeout):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            if self.wait_exit(5) is None:
                self.process.kill()
                self.process.wait()
        self.log.close()


# --- what the program shows, read as a screen reader reads it, and set as a user sets it

def clock_moment(time_text):
    '''Today at the time a time picker or the clock label shows ("HH:mm:ss" in the C locale), as epoch seconds.'''
    moment = datetime.datetime.combine(datetime.date.today(), datetime.time.fromisoformat(time_text))
    return int(moment.timestamp())


def is_notice(window):
    return any(n.role == 'push button' and n.name == NOTICE_CANCEL for n in window.descendants())


def message_boxes(program):
    '''The program's message boxes on the screen (the power-off notice, which shares their title, left out).'''
    return [w for w in program.windows() if w.name == BOX_TITLE and not is_notice(w)]


def labels(window):
    return [n.name for n in window.descendants() if n.role == 'label' and n.name]


def power_off_notice(program, timeout=10):
    '''The power-off notice once it shows.'''
    def shown():
        for window in program.windows():
            if window.role == 'alert message' and is_notice(window):
                return window
        return None
    return wait_for(shown, timeout, 'the power-off notice')


def seconds_left(notice):
    '''The seconds left that the notice shows; None when it shows none.'''
    for label in notice.descendants():
        match = TIME_LEFT.match(label.name) if label.role == 'label' else None
        if match:
            return int(match.group(1))
    return None


def set_picker_ahead(screen, main, caption, target):
    '''Moves the time picker next to caption to the second `target` (epoch, later in this minute) with the arrow
    keys only. The seconds go down and run round from 00 to 59, so on the way the picker shows only past moments and
    moments after the target: none of them is due while the keys are pressed.'''
    picker = main.after('label', caption)
    if picker.role != 'spin box':
        raise AssertionError('%s is a %s, not a spin box [on %s]' % (caption, picker.role, RELEASE))
    screen.click(picker, 0.15)
    screen.key('End')  # the seconds field
    shown = clock_moment(picker.text())
    if shown // 60 != target // 60:
        raise AssertionError('the target must lie in the minute the picker shows [on %s]' % RELEASE)
    screen.xdotool('key', '--delay', 15, *(['Down'] * ((shown - target) % 60)))
    if clock_moment(picker.text()) != target:
        raise AssertionError('%s shows %s, not the second set [on %s]' % (caption, picker.text(), RELEASE))


class FakeClock:
    '''A wall clock of the program's own (libfaketime), which the test moves while the program runs; the
    monotonic clock, and with it the program's timers, stays real, as when NTP steps the clock or a laptop
    resumes.'''

    # The root's own architecture's copy.
    LIBRARY = next(iter(glob.glob('/usr/lib/*-linux-*/faketime/libfaketime.so.1')),
                   '/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1')

    def __init__(self, folder):
        self.file = os.path.join(folder, 'faketime')
        self.offset = 0
        self.set(0)

    def environment(self):
        return {'LD_PRELOAD': self.LIBRARY, 'FAKETIME_TIMESTAMP_FILE': self.file, 'FAKETIME_NO_CACHE': '1',
                'FAKETIME_DONT_FAKE_MONOTONIC': '1'}

    def set(self, offset):
        '''From now on the program's clock reads `offset` seconds from the real time.'''
        self.offset = offset
        with open(self.file + '.new', 'w') as f:
            f.write('%+d\n' % offset)
        os.replace(self.file + '.new', self.file)

    def now(self):
        return time.time() + self.offset


def program_output(program):
    with open(os.path.join(program.folder, 'output.log')) as f:
        return f.read()


def require_tools():
    missing = [tool for tool in ('Xvfb', 'xdotool', 'import', 'dbus-daemon') if not shutil.which(tool)]
    if not os.path.exists(FakeClock.LIBRARY):
        missing.append(FakeClock.LIBRARY)
    if missing:
        sys.exit('Missing: ' + ', '.join(missing))
