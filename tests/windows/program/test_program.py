#!/usr/bin/python3
'''The Windows program as a Windows user gets it: the zip unpacked into a folder of its own and Nolvar.exe started
from there, under Wine on a private Xvfb, driven with real key and mouse events. Wine's rasapi32.dll is a stub: a
stand-in of the test's own, which answers by entry name and records each call, is loaded in its place through
WINEDLLOVERRIDES in the program's environment only. A recording rasdial.exe lies beside the program too, to show
that it is never started. Wine's relay log shows the shutdown calls (Wine's InitiateSystemShutdownW accepts and
does nothing). Message boxes are read from the clipboard, where Ctrl+C puts a box's text.

usage: test_program.py ZIP SCREENSHOT_FOLDER [unittest arguments]
'''

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, '..', '..', '..'))
WINE = '/usr/lib/wine/wine64'
WINESERVER = '/usr/lib/wine/wineserver64'
ZIP = None
SHOTS = None

PACKAGE = None  # the zip's one folder, named as the zip is
SHIPPED = {'Nolvar.exe', 'Qt6Core.dll', 'Qt6Gui.dll', 'Qt6Widgets.dll', 'libstdc++-6.dll', 'libgcc_s_seh-1.dll',
           'libwinpthread-1.dll', 'platforms/qwindows.dll', 'styles/qwindowsvistastyle.dll'}
CLIENT = (427, 361)  # the designed client area, below the menu bar
BOX_TITLE = 'Vimbrel'


def wait_for(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError('Timed out waiting for ' + what)


def own_process_namespace():
    '''Runs this script again as the first process of a process namespace of its own, where root may make one:
    Wine's processes that outlive the program are collected there, and whatever still runs at the end goes with
    it.'''
    if os.geteuid() == 0 and not os.environ.get('NOLVAR_OWN_PIDS') and shutil.which('unshare'):
        os.environ['NOLVAR_OWN_PIDS'] = '1'
        os.execvp('unshare', ['unshare', '--pid', '--fork', '--kill-child', '--mount-proc', sys.executable,
                              *sys.argv])


def version_strings(path):
    '''The string table of the executable's version resource, read from the file as Windows lays it out.'''
    with open(path, 'rb') as f:
        data = f.read()
    start = data.find('VS_VERSION_INFO'.encode('utf-16-le'))
    if start < 0:
        return {}
    start -= 6  # wLength, wValueLength, wType come before the key

    def block(at):
        length, value_length, kind = struct.unpack_from('<HHH', data, at)
        key_end = at + 6
        while data[key_end:key_end + 2] != b'\0\0':
            key_end += 2
        key = data[at + 6:key_end].decode('utf-16-le')
        value_at = (key_end + 2 + 3) & ~3
        value_size = value_length * 2 if kind == 1 else value_length
        return key, length, data[value_at:value_at + value_size], (value_at + value_size + 3) & ~3

    strings = {}

    def walk(at, end):
        while at < end:
            key, length, value, children = block(at)
            if length == 0:
                break
            if at > start and value and key not in ('StringFileInfo', 'VarFileInfo', 'Translation') and \
                    len(key) != 8:
                strings[key] = value.decode('utf-16-le').rstrip('\0')
            walk(children, at + length)
            at = (at + length + 3) & ~3

    _key, length, _value, children = block(start)
    walk(children, start + length)
    return strings


class Desktop:
    '''Xvfb and a throw-away Wine prefix set to a 24-hour clock, as the design was drawn for.'''

    def __init__(self, work):
        reader, writer = os.pipe()
        # -noreset: the server would otherwise reset when its last client leaves, refusing the next one meanwhile.
        self.xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(writer), '-screen', '0', '1280x1024x24',
                                      '-nolisten', 'tcp', '-noreset'], pass_fds=(writer,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(writer)
        with os.fdopen(reader) as f:
            self.display = ':' + f.readline().strip()
        self.prefix = os.path.join(work, 'prefix')
        # A home of its own, and no menu builder: Wine writes nothing into the machine's desktop menus and types.
        home = os.path.join(work, 'home')
        os.makedirs(home, exist_ok=True)
        self.env = {'PATH': '/usr/bin:/bin', 'HOME': home, 'DISPLAY': self.display,
                    'WINEPREFIX': self.prefix, 'WINEARCH': 'win64', 'WINEDEBUG': '-all',
                    'WINEDLLOVERRIDES': 'mscoree=;mshtml=;winemenubuilder.exe=d', 'LANG': 'C.UTF-8'}
        self.wine('wineboot', '-i')
        for name, value in (('sShortTime', 'HH:mm'), ('sTimeFormat', 'HH:mm:ss'), ('sShortDate', 'dd.MM.yyyy')):
            self.wine('reg', 'add', r'HKCU\Control Panel\International', '/v', name, '/d', value, '/f')
        # Wine's relay log, kept to the calls the test looks for.
        self.wine('reg', 'add', r'HKCU\Software\Wine\Debug', '/v', 'RelayInclude', '/d',
                  'advapi32.InitiateSystemShutdownW;advapi32.AbortSystemShutdownW', '/f')
        subprocess.run([WINESERVER, '-w'], env=self.env, check=False)

    def wine(self, *args):
        subprocess.run([WINE, *args], env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True, timeout=120)

    def xdotool(self, *args):
        # A UTF-8 locale, or xdotool cannot type accents.
        return subprocess.run(['xdotool', *map(str, args)], env={'DISPLAY': self.display, 'LANG': 'C.UTF-8'},
                              check=True,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, timeout=30).stdout

    def windows(self, title):
        try:
            return self.xdotool('search', '--onlyvisible', '--name', '^%s$' % title).split()
        except subprocess.CalledProcessError:
            return []

    def window(self, title, timeout=30):
        return wait_for(lambda: (self.windows(title) or [None])[0], timeout, 'the window "%s"' % title)

    def geometry(self, window):
        values = dict(line.split('=') for line in self.xdotool('getwindowgeometry', '--shell', window).split())
        return int(values['X']), int(values['Y']), int(values['WIDTH']), int(values['HEIGHT'])

    def focus(self, window):
        # There is no window manager: the keyboard goes to the window a user would have clicked.
        self.xdotool('windowfocus', '--sync', window)

    def key(self, *keys):
        self.xdotool('key', '--delay', 60, *keys)

    def type(self, text):
        # A letter the keyboard map lacks is typed through a key xdotool maps for it and then unmaps: a Wine slowed by
        # a busy machine reads that key after the unmapping and loses the letter, unless it is given time.
        self.xdotool('type', '--delay', 40 if text.isascii() else 250, text)

    def grab(self, window, path, crop=None):
        command = ['import', '-window', window]
        if crop:
            command += ['-crop', '%dx%d+%d+%d' % crop]
        subprocess.run(command + [path], env={'DISPLAY': self.display}, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=30)
        with open(path, 'rb') as f:
            return f.read()

    def close(self):
        subprocess.run([WINESERVER, '-k'], env=self.env, check=False)
        self.xvfb.terminate()
        self.xvfb.wait()


class WindowsProgramTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix='nolvar-windows-')
        with zipfile.ZipFile(ZIP) as archive:
            cls.names = {name for name in archive.namelist() if not name.endswith('/')}
            archive.extractall(cls.work)
        cls.folder = os.path.join(cls.work, PACKAGE)
        # Test files only, beside the unpacked program: the recording rasdial.exe, and Qt's FreeType font engine,
        # without which Wine draws no text inside edit fields.
        cross = os.path.join(ROOT, 'tests/windows/cross')
        utf8 = os.path.join(ROOT, 'system/windows/Utf8.cpp')
        subprocess.run(['x86_64-w64-mingw32-g++-posix', '-std=c++20', '-O2', '-municode', '-mwindows', '-static',
                        '-DUNICODE', '-D_UNICODE', '-I', ROOT, os.path.join(cross, 'record_args.cpp'), utf8, '-o',
                        os.path.join(cls.folder, 'rasdial.exe'), '-lshell32'], check=True)
        subprocess.run(['x86_64-w64-mingw32-g++-posix', '-std=c++20', '-O2', '-shared', '-static', '-DUNICODE',
                        '-D_UNICODE', '-D_WIN32_WINNT=0x0A00', '-I', ROOT, os.path.join(cross, 'rasapi32_standin.cpp'),
                        utf8, os.path.join(cross, 'rasapi32.def'), '-o', os.path.join(cls.folder, 'rasapi32.dll')],
                       check=True)
        with open(os.path.join(cls.folder, 'qt.conf'), 'w') as f:
            f.write('[Platforms]\nWindowsArguments = fontengine=freetype\n')
        cls.desktop = Desktop(cls.work)

    @classmethod
    def tearDownClass(cls):
        cls.desktop.close()
        shutil.rmtree(cls.work, ignore_errors=True)

    def setUp(self):
        self.calls = tempfile.mkdtemp(dir=self.work, prefix='calls-')
        env = dict(self.desktop.env)
        env['NOLVAR_RECORD_DIR'] = 'Z:' + self.calls.replace('/', '\\')
        env['WINEDEBUG'] = '-all,+relay'
        # The stand-in RAS beside the program, for this program's runs only.
        env['WINEDLLOVERRIDES'] += ';rasapi32=n'
        self.log = open(os.path.join(self.calls, 'wine.log'), 'w')
        self.process = subprocess.Popen([WINE, 'Nolvar.exe'], cwd=self.folder, env=env, stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=subprocess.STDOUT)
        self.main = self.desktop.window('Kestrova')
        # The window is up once it has drawn its clock.
        time.sleep(1.5)

    def tearDown(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        subprocess.run([WINESERVER, '-k'], env=self.desktop.env, check=False)
        self.log.close()

    # --- helpers

    def shot(self, window, name):
        os.makedirs(SHOTS, exist_ok=True)
        self.desktop.grab(window, os.path.join(SHOTS, 'windows-' + name + '.png'))

    def recorded(self):
        '''Each finished rasdial.exe call: (arguments as the C runtime split them, as CommandLineToArgvW did,
        working directory).'''
        calls = []
        for name in sorted(os.listdir(self.calls)):
            if name.startswith('call-') and name.endswith('.txt'):
                with open(os.path.join(self.calls, name), encoding='utf-8') as f:
                    crt, shell, directory = f.read().split('\n')[:3]
                calls.append((crt.split('\x1f') if crt else [], shell.split('\x1f') if shell else [], directory))
        return calls

    @staticmethod
    def pixel(path, x, y):
        text = subprocess.run(['convert', path, '-format', '%[pixel:p{' + '%d,%d' % (x, y) + '}]', 'info:'],
                              stdout=subprocess.PIPE, text=True, check=True).stdout
        return tuple(int(float(v)) for v in text[text.index('(') + 1:text.index(')')].split(',')[:3])

    def ras(self):
        '''Each call the stand-in rasapi32.dll recorded, as a list of its fields.'''
        path = os.path.join(self.calls, 'ras.txt')
        if not os.path.exists(path):
            return []
        with open(path, 'rb') as f:
            return [record.decode('utf-8').split('\x1f') for record in f.read().split(b'\x1e') if record]

    def ras_calls(self, kind):
        return [call[1:] for call in self.ras() if call[0] == kind]

    def box_text(self, timeout=10):
        '''The text of the message box on screen: Ctrl+C puts it on the clipboard, between dashed lines.'''
        box = self.desktop.window(BOX_TITLE, timeout)
        self.desktop.focus(box)
        self.desktop.key('ctrl+c')

        def copied():
            result = subprocess.run(['xclip', '-o', '-selection', 'clipboard'], env={'DISPLAY': self.desktop.display},
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=10)
            parts = [p.strip() for p in result.stdout.decode('utf-8', 'replace').split('-' * 27)]
            parts = [p for p in parts if p]
            return parts[1] if len(parts) >= 3 and parts[0] == BOX_TITLE else None
        return box, wait_for(copied, timeout, 'the box text on the clipboard')

    def close_box(self, box):
        self.desktop.focus(box)
        self.desktop.key('Return')
        wait_for(lambda: not self.desktop.windows(BOX_TITLE), 10, 'the box to close')

    def dial(self, entry, user='anna', password='pw'):
        '''Types the fields into a fresh window's edits and presses Alt+C; waits for RAS to be asked.'''
        before = len(self.ras_calls('dial'))
        self.fill(entry, user, password)
        self.press('alt+c')
        wait_for(lambda: len(self.ras_calls('dial')) > before, 20, 'RasDialW')
        # Its answer comes back to the window a moment later.
        time.sleep(0.5)

    def assert_no_rasdial(self):
        self.assertEqual(self.recorded(), [], 'rasdial.exe was started')

    def relayed(self, function):
        '''The arguments of each call of an advapi32 function, from Wine's relay log.'''
        self.log.flush()
        with open(self.log.name, errors='replace') as f:
            return [line.split('(', 1)[1] for line in f if 'Call advapi32.%s(' % function in line]

    def fill(self, entry, user, password):
        # The connection name has the keyboard when the window opens; Tab goes on to the login and the password.
        self.desktop.focus(self.main)
        for text, key in ((entry, 'Tab'), (user, 'Tab'), (password, None)):
            self.desktop.type(text)
            if key:
                self.desktop.key(key)

    def press(self, *keys):
        self.desktop.focus(self.main)
        self.desktop.key(*keys)

    # --- the tests

    def test_zip_holds_the_program_and_what_it_loads_only(self):
        licences = PACKAGE + '/licenses/'
        self.assertEqual({name for name in self.names if not name.startswith(licences)},
                         {PACKAGE + '/' + name for name in SHIPPED})

    def test_licences_of_everything_bundled(self):
        licences = os.path.join(self.folder, 'licenses')

        def read(*path):
            with open(os.path.join(licences, *path), encoding='utf-8') as f:
                return f.read()

        with open(os.path.join(ROOT, 'LICENSE'), encoding='utf-8') as f:
            self.assertEqual(read('Nolvar.txt'), f.read())
        self.assertIn('GNU LESSER GENERAL PUBLIC LICENSE', read('Qt', 'LGPL-3.0-only.txt'))
        self.assertIn('GNU GENERAL PUBLIC LICENSE', read('Qt', 'GPL-3.0-only.txt'))
        self.assertIn('GCC RUNTIME LIBRARY EXCEPTION', read('GCC-runtime', 'GCC-exception-3.1.txt'))
        self.assertIn('GNU GENERAL PUBLIC LICENSE', read('GCC-runtime', 'GPL-3.0.txt'))
        self.assertIn('winpthreads', read('winpthreads', 'COPYING.txt'))
        readme = read('README.txt')
        # Which Qt, from which source, and every runtime DLL of the folder named.
        self.assertRegex(readme, r'Qt 6\.\d+\.\d+ ')
        self.assertRegex(readme, r'source package qt6-base version \S+')
        for name in SHIPPED - {'Nolvar.exe'}:
            self.assertIn(name.replace('/', '\\'), readme)
        # The third-party parts are those Qt's build compiled: its text shaper is, the JPEG codec it was built
        # without is not; each has its notice, and the README names each.
        notices = os.listdir(os.path.join(licences, 'Qt', 'third-party'))
        self.assertIn('harfbuzz-ng.txt', notices)
        self.assertNotIn('libjpeg.txt', notices)
        for notice in notices:
            first_line = read('Qt', 'third-party', notice).splitlines()[0]
            self.assertIn('  - ' + first_line, readme)

    def test_starts_from_the_zip_alone(self):
        # Unzipped into an empty folder, with nothing of the tests beside it.
        bare = tempfile.mkdtemp(dir=self.work, prefix='bare-')
        with zipfile.ZipFile(ZIP) as archive:
            archive.extractall(bare)
        self.process.terminate()
        self.process.wait(10)
        wait_for(lambda: not self.desktop.windows('Kestrova'), 20, 'the first window to go')
        self.process = subprocess.Popen([WINE, 'Nolvar.exe'], cwd=os.path.join(bare, PACKAGE), env=self.desktop.env,
                                        stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        self.desktop.window('Kestrova')

    def test_version_resource(self):
        strings = version_strings(os.path.join(self.folder, 'Nolvar.exe'))
        self.assertEqual(strings.get('FileVersion'), '1.0.0.0')
        self.assertEqual(strings.get('ProductVersion'), '1.0.0.0')
        self.assertEqual(strings.get('ProductName'), 'Nolvar')
        self.assertEqual(strings.get('FileDescription'), 'Vimbrel')
        self.assertEqual(strings.get('OriginalFilename'), 'Nolvar.exe')

    def test_window_with_its_designed_size_and_a_running_clock(self):
        _x, _y, width, height = self.desktop.geometry(self.main)
        menu = height - CLIENT[1]
        self.assertEqual(width, CLIENT[0])
        self.assertTrue(12 <= menu <= 30, 'menu bar %d px' % menu)
        self.shot(self.main, 'main')
        # Both panels are framed: a raised edge, light on the left and dark on the right, around the panel's face.
        path = os.path.join(SHOTS, 'windows-main.png')
        for frame_x, frame_y in ((8, 40), (8, 163)):
            y = menu + frame_y + 60
            left, inside, right = (self.pixel(path, x, y) for x in (frame_x, frame_x + 4, frame_x + 408))
            self.assertGreater(sum(left), sum(inside), (frame_y, left, inside))
            self.assertLess(sum(right), sum(inside), (frame_y, right, inside))
        # The time label (Tahoma bold, right of "Time") changes with the second.
        label = (70, 14, 346, menu + 7)
        first = self.desktop.grab(self.main, os.path.join(self.calls, 'clock-1.png'), label)
        time.sleep(1.2)
        second = self.desktop.grab(self.main, os.path.join(self.calls, 'clock-2.png'), label)
        self.assertNotEqual(first, second)

    def test_connect_dials_exactly_the_typed_fields_through_ras(self):
        # One accented letter only: xdotool types it through a key it maps for the moment, and Wine keeps the
        # first such mapping it saw, so a second, different letter would arrive as the first. A leading "/" and a
        # lone "*" are plain text now: nothing parses them.
        entry, user, password = '/Mé ISP  "dial" ', ' anna maria', '* pé ss\\'
        self.fill(entry, user, password)
        self.shot(self.main, 'filled')
        self.press('alt+c')
        dials = wait_for(lambda: self.ras_calls('dial'), 20, 'RasDialW')
        time.sleep(1)
        self.assertEqual(self.ras_calls('dial'), dials)
        phone_book, _size, got_entry, got_user, got_password, notifier = dials[0]
        self.assertEqual((got_entry, got_user, got_password), (entry, user, password))
        self.assertEqual(phone_book, '(default)')
        self.assertEqual(notifier, '0')
        # Connected: no box; and no process of the program's holds the password on its command line.
        self.assertEqual(self.desktop.windows(BOX_TITLE), [])
        for pid in filter(str.isdigit, os.listdir('/proc')):
            try:
                with open('/proc/%s/cmdline' % pid, 'rb') as f:
                    self.assertNotIn(password.encode(), f.read(), 'process %s' % pid)
            except OSError:
                continue
        self.assert_no_rasdial()

    def test_failed_dials_show_the_reason_and_hang_up_what_they_left(self):
        for entry, text, left_a_handle in (
                ('Refused Login', 'Connecting "Refused Login" failed: The user name or password is not valid on this '
                 'server.', True),
                ('Missing Entry', 'Connecting "Missing Entry" failed: The phone book entry for this connection cannot '
                 'be found.', False),
                ('Mute Error', 'Connecting "Mute Error" failed: error 20000.', True)):
            with self.subTest(entry=entry):
                self.tearDown()
                self.setUp()
                self.dial(entry)
                box, shown = self.box_text()
                self.assertEqual(shown, text)
                if entry == 'Refused Login':
                    self.shot(box, 'dial-refused')
                self.assertEqual(self.ras_calls('hangup'), [[entry]] if left_a_handle else [])
                self.close_box(box)
        self.assert_no_rasdial()

    def test_the_clock_ticks_during_a_slow_dial_and_a_second_connect_waits(self):
        self.dial('Slow Line')
        _x, _y, _width, height = self.desktop.geometry(self.main)
        label = (70, 14, 346, height - CLIENT[1] + 7)
        first = self.desktop.grab(self.main, os.path.join(self.calls, 'clock-1.png'), label)
        time.sleep(1.2)
        second = self.desktop.grab(self.main, os.path.join(self.calls, 'clock-2.png'), label)
        self.assertNotEqual(first, second, 'the clock stood still while RAS dialled')
        self.press('alt+c')
        box, shown = self.box_text()
        self.assertEqual(shown, 'A connection is being dialled already: wait until it is up or has failed.')
        self.close_box(box)
        time.sleep(4)
        self.assertEqual(len(self.ras_calls('dial')), 1)
        self.assertEqual(self.desktop.windows(BOX_TITLE), [])
        self.assert_no_rasdial()

    def test_disconnect_hangs_up_every_dialled_connection(self):
        self.dial('Home')
        self.press('alt+c')
        wait_for(lambda: len(self.ras_calls('dial')) == 2, 20, 'the second RasDialW')
        self.press('alt+d')
        wait_for(lambda: len(self.ras_calls('hangup')) == 2, 20, 'both hung up')
        time.sleep(1)
        self.assertEqual(self.ras_calls('hangup'), [['Home'], ['Home']])
        self.assertEqual(self.desktop.windows(BOX_TITLE), [])
        # None left.
        self.press('alt+d')
        box, shown = self.box_text()
        self.assertEqual(shown, 'Hanging up failed: nothing to hang up.')
        self.close_box(box)
        self.assert_no_rasdial()

    def test_a_hang_up_that_fails_is_reported_and_the_others_still_go(self):
        self.dial('Stuck Line')
        # A click into the connection name (its panel at 8,163, the edit at 128,41 in it, 161 x 21), below the menu.
        _x, _y, _width, height = self.desktop.geometry(self.main)
        self.desktop.focus(self.main)
        self.desktop.xdotool('mousemove', '--window', self.main, 8 + 128 + 80, height - CLIENT[1] + 163 + 41 + 10,
                             'click', 1)
        self.desktop.key('ctrl+a')
        self.desktop.type('Home')
        self.press('alt+c')
        wait_for(lambda: len(self.ras_calls('dial')) == 2, 20, 'the second RasDialW')
        self.assertEqual([call[2] for call in self.ras_calls('dial')], ['Stuck Line', 'Home'])
        self.press('alt+d')
        box, shown = self.box_text()
        self.assertEqual(shown, 'Hanging up failed: Stuck Line: The connection was ended.')
        self.assertEqual(self.ras_calls('hangup'), [['Stuck Line'], ['Home']])
        self.close_box(box)
        self.assert_no_rasdial()

    def test_power_off_shows_the_notice_and_cancel_reaches_the_system(self):
        self.press('alt+p')
        notice = self.desktop.window(BOX_TITLE, 10)
        _x, _y, width, height = self.desktop.geometry(notice)
        self.assertEqual((width, height), (320, 116), 'the notice, not a failure box')
        self.assertEqual(len(self.desktop.windows(BOX_TITLE)), 1)
        self.shot(notice, 'power-off-notice')
        requests = self.relayed('InitiateSystemShutdownW')
        self.assertEqual(len(requests), 1)
        # This machine (no name), the notice, 30 s, closing programs, no restart.
        self.assertTrue(requests[0].startswith('00000000,'), requests[0])
        self.assertIn('L"you have to shutdown",0000001e,00000001,00000000)', requests[0])

        # Cancel has the notice's keyboard.
        self.desktop.focus(notice)
        self.desktop.key('space')
        wait_for(lambda: not self.desktop.windows(BOX_TITLE), 10, 'the notice to close')
        self.assertEqual(len(self.relayed('AbortSystemShutdownW')), 1)
        self.assertEqual(self.desktop.windows(BOX_TITLE), [])

    def test_information_windows_open_from_the_menu_and_close(self):
        for keys, title in ((['a'], 'Autor Info'), (['Down', 'Return'], 'Fendrasto info'),
                            (['Down', 'Down', 'Return'], 'Guide')):
            with self.subTest(window=title):
                self.press('alt+question')
                self.desktop.key(*keys)
                window = self.desktop.window(title, 10)
                self.shot(window, title.split()[0].lower())
                self.desktop.focus(window)
                self.desktop.key('Escape')
                wait_for(lambda: not self.desktop.windows(title), 10, 'the window "%s" to close' % title)


if __name__ == '__main__':
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    own_process_namespace()
    for tool in ('Xvfb', 'xdotool', 'import', 'xclip', WINE, 'x86_64-w64-mingw32-g++-posix'):
        if not shutil.which(tool):
            sys.exit('Missing: ' + tool)
    ZIP = os.path.abspath(sys.argv[1])
    PACKAGE = os.path.splitext(os.path.basename(ZIP))[0]
    SHOTS = os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
