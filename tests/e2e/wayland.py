'''The real GNOME Shell or KWin, run headless on Wayland, for driving the real Nolvar window there: each with a
session bus of its own (also the accessibility bus), an empty system bus of its own, and, for the program, a
stand-in system bus with the NetworkManager and logind mocks.

Wayland gives no way to inject input or place windows from outside, so the program is driven the way an assistive
tool drives it, over AT-SPI (press, set text); what the compositor shows is read through its own interfaces:
GNOME Shell's Introspect and Screenshot and Mutter's RemoteDesktop (a pointer click on a notification), KWin's
scripting and Spectacle.

Nothing here talks to the machine's own buses or services.
'''

import glob
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

import dbus
import dbus.bus

import desktop as d

WIDTH, HEIGHT = 1280, 800
PORTAL_NAME = 'org.freedesktop.impl.portal.desktop.gnome'  # GNOME Shell answers its owner's Introspect and Screenshot
# Where GNOME Shell shows a notification banner on a 1280 × 800 screen: hanging from the top bar, centred (GNOME
# Shell 43's close button shows there under the pointer). A critical notification's action button spans its foot, in
# a lighter grey than the banner, at a height that differs between versions: it is found on the screen.
BANNER_BODY = (640, 60)
BANNER_CLOSE = (866, 59)


def service_command(name):
    '''The command that the session bus would run to start the service `name`, from its service file.'''
    with open('/usr/share/dbus-1/services/%s.service' % name) as f:
        for line in f:
            if line.startswith('Exec='):
                return shlex.split(line[len('Exec='):])
    raise AssertionError('The service file of %s names no command [on %s]' % (name, d.RELEASE))


def banner_action_row(column):
    '''In a column of pixels (red, green, blue) down the middle of the screen, the middle of a notification banner's
    action button, as (x, y); None where no banner with one hangs from the top bar. The banner and its texts are
    grey, white or black, the desktop around it is not; its commonest colour is its own.'''
    def neutral(colour):
        return max(colour) - min(colour) < 16

    def brightness(colour):
        return sum(colour) / 3
    top = BANNER_BODY[1]
    if not neutral(column[top]) or brightness(column[top]) < 16:
        return None
    while top > 0 and neutral(column[top - 1]) and brightness(column[top - 1]) >= 16:
        top -= 1
    bottom = top
    while bottom + 1 < len(column) and neutral(column[bottom + 1]):
        bottom += 1
    rows = column[top:bottom + 1]
    banner = max(set(rows), key=rows.count)
    lighter = [y for y in range(top, bottom + 1) if 5 < brightness(column[y]) - brightness(banner) < 60]
    if not lighter:
        return None
    first = lighter[-1]
    while first - 1 > top and abs(brightness(column[first - 1]) - brightness(banner)) > 3:
        first -= 1
    return BANNER_BODY[0], (first + lighter[-1]) // 2


class WaylandDesktop:
    '''Buses and mocks common to both compositors; `start_compositor` is each one's own.'''

    kind = None

    def __init__(self, work):
        self.work = work
        self.processes = []
        self.runtime_dir = tempfile.mkdtemp(prefix='nolvar-wl-runtime-')
        os.chmod(self.runtime_dir, 0o700)
        self.home = tempfile.mkdtemp(prefix='nolvar-wl-home-')
        self.display = 'nolvar-wayland-0'
        config = os.path.join(d.DBUS_DIR, 'private-bus.conf')
        addresses = []
        for _ in range(3):
            daemon, address = d._start_reporting(['dbus-daemon', '--config-file=' + config, '--nofork',
                                                  '--print-address={fd}'])
            self.processes.append(daemon)
            addresses.append(address)
        self.system_bus, self.session_bus, self.compositor_system_bus = addresses
        # Switched on before anything starts, as with a screen reader running.
        self.a11y = d.Mock(self.session_bus, False, os.path.join(d.HERE, 'a11y_bus.py'), 'org.a11y.Bus',
                           '/org/a11y/bus', {'address': self.session_bus})
        self.bus = dbus.bus.BusConnection(self.session_bus)
        self.reader = self.bus
        self.network = None
        self.login = None
        self.upower = None
        self.decider_log = None
        self.compositor_log = open(os.path.join(work, '%s.log' % self.kind), 'w')

    # --- the program's side, as on Xvfb

    def start_network(self, setup):
        self.network = d.Mock(self.system_bus, True, os.path.join(d.DBUS_DIR, 'networkmanager_nolvar.py'), d.NM_BUS,
                              '/org/freedesktop')
        setup(self.network.mock())

    def start_login(self, parameters=None):
        if self.login:
            self.login.stop()
        self.login = d.Mock(self.system_bus, True, os.path.join(d.DBUS_DIR, 'logind_nolvar.py'), d.LOGIN_BUS,
                            d.LOGIN_PATH, parameters)

    def base_environment(self):
        return {
            'PATH': '/usr/local/bin:/usr/bin:/bin',
            'HOME': self.home,
            'LANG': 'C.UTF-8',
            'XDG_RUNTIME_DIR': self.runtime_dir,
            'DBUS_SESSION_BUS_ADDRESS': self.session_bus,
            'XDG_SESSION_TYPE': 'wayland',
            'XDG_CURRENT_DESKTOP': self.current_desktop,
        }

    def environment(self):
        '''What a program started from this desktop's session gets.'''
        env = dict(self.base_environment(), WAYLAND_DISPLAY=self.display, QT_QPA_PLATFORM='wayland',
                   DBUS_SYSTEM_BUS_ADDRESS=self.system_bus)
        if 'TZ' in os.environ:
            env['TZ'] = os.environ['TZ']
        return env

    def compositor_environment(self):
        return dict(self.base_environment(), DBUS_SYSTEM_BUS_ADDRESS=self.compositor_system_bus)

    def start_decider(self, command, env, name, what):
        '''Starts a process of the desktop's decider of idle sleep and waits until it owns `name` on the session bus.
        The deciders see the program's system bus, where the logind mock records the Suspend they ask for, with upower
        mocked beside it (on mains power); a decider that does not start says what they wrote.'''
        if not self.upower:
            self.upower = d.Mock(self.system_bus, True, 'upower', 'org.freedesktop.UPower', '/org/freedesktop/UPower',
                                 {'OnBattery': False, 'DaemonVersion': '1.90'})
            self.decider_log = open(os.path.join(self.work, 'power-decider.log'), 'w')
        self.start_process(command, dict(env, DBUS_SYSTEM_BUS_ADDRESS=self.system_bus), self.decider_log)
        try:
            d.wait_for(lambda: self.bus.name_has_owner(name), 20, what)
        except AssertionError as failure:
            with open(self.decider_log.name) as f:
                raise AssertionError('%s; it wrote: %s' % (failure, f.read()[-1500:])) from None

    def start_process(self, command, env, log=None):
        process = subprocess.Popen(command, env=env, stdout=log or subprocess.DEVNULL, stderr=subprocess.STDOUT,
                                   start_new_session=True)
        self.processes.append(process)
        return process

    def wait_for_socket(self, process):
        socket = os.path.join(self.runtime_dir, self.display)
        d.wait_for(lambda: os.path.exists(socket) or process.poll() is not None, 40, 'the %s socket' % self.kind)
        if process.poll() is not None:
            raise RuntimeError('%s ended at start (exit code %s)' % (self.kind, process.returncode))

    def open_window(self, helper, title):
        '''Starts a plain window of another program, titled so; it comes on top with the focus, as any new window
        the user opens does.'''
        env = dict(self.environment(), QT_QPA_PLATFORM='wayland')
        return self.start_process([helper, title], env)

    def close(self):
        for mock in (self.login, self.network, self.a11y, self.upower):
            if mock:
                mock.stop()
        self.bus.close()
        for process in reversed(self.processes):
            d._stop(process)
        self.compositor_log.close()
        if self.decider_log:
            self.decider_log.close()
        shutil.rmtree(self.runtime_dir, ignore_errors=True)
        shutil.rmtree(self.home, ignore_errors=True)


class GnomeDesktop(WaylandDesktop):
    kind = 'gnome'
    current_desktop = 'GNOME'
    notifications = True

    def start_compositor(self):
        env = dict(self.compositor_environment(), GSETTINGS_BACKEND='memory')
        shell = self.start_process(['gnome-shell', '--headless', '--wayland', '--no-x11', '--virtual-monitor',
                                    '%dx%d' % (WIDTH, HEIGHT), '--wayland-display', self.display], env,
                                   self.compositor_log)
        self.wait_for_socket(shell)
        d.wait_for(lambda: self.bus.name_has_owner('org.gnome.Shell.Introspect') or shell.poll() is not None, 40,
                   'GNOME Shell on the session bus')
        # Shown once per user: the test's fresh home says it was.
        os.makedirs(os.path.join(self.home, '.local/share/gnome-shell'), exist_ok=True)
        open(os.path.join(self.home, '.local/share/gnome-shell/lock-warning-shown'), 'w').close()
        # The notification server is a service of its own, which the shell would have the bus start: started as its
        # service file says (GNOME Shell 45 and later run it as a module).
        self.start_process(service_command('org.gnome.Shell.Notifications'), env, self.compositor_log)
        d.wait_for(lambda: self.bus.name_has_owner('org.freedesktop.Notifications'), 20, 'the notification server')
        self.bus.request_name(PORTAL_NAME)
        self._leave_overview()
        if os.geteuid() == 0:
            # A session run as root starts with a warning banner that stays until the user does something (GNOME
            # Shell 43 and 48 show one; a shell that shows none is let be): the test closes it, as a user would, so
            # that the program's notification is not queued behind it.
            try:
                d.wait_for(self.banner_shows, 10, 'the banner about a privileged session')
            except AssertionError:
                return
            self.click(*BANNER_CLOSE)
            d.wait_for(lambda: not self.banner_shows(), 10, 'the banner to close')

    def start_power_decider(self, idle_seconds):
        '''GNOME's own decider of idle sleep, as a session runs it: the real gnome-session (for its inhibitors, with a
        session of no components of its own) and gsd-power, the settings daemon's power plugin, which asks logind to
        suspend once the shell's idle monitor says the user was idle for `idle_seconds` (its setting, shortened from
        GNOME's 15 or 20 minutes) and nothing inhibits suspend.'''
        config = os.path.join(self.home, '.config')
        settings = os.path.join(config, 'glib-2.0', 'settings')
        os.makedirs(settings, exist_ok=True)
        with open(os.path.join(settings, 'keyfile'), 'w') as f:
            f.write('[org/gnome/settings-daemon/plugins/power]\n'
                    'sleep-inactive-ac-timeout=%d\nsleep-inactive-ac-type=\'suspend\'\n' % idle_seconds)
        sessions = os.path.join(self.home, '.local', 'share', 'gnome-session', 'sessions')
        os.makedirs(sessions, exist_ok=True)
        with open(os.path.join(sessions, 'nolvar.session'), 'w') as f:
            f.write('[GNOME Session]\nName=Nolvar test\nRequiredComponents=\n')
        env = dict(self.base_environment(), GSETTINGS_BACKEND='keyfile', XDG_CONFIG_HOME=config,
                   XDG_DATA_HOME=os.path.join(self.home, '.local', 'share'), WAYLAND_DISPLAY=self.display,
                   GDK_BACKEND='wayland')
        # As systemd's user service starts it (GNOME 48's gnome-session runs no other way), with no user manager
        # here to start components for it: the session has none.
        self.start_decider(['/usr/libexec/gnome-session-binary', '--systemd-service', '--session=nolvar'], env,
                           'org.gnome.SessionManager', 'gnome-session')
        self.start_decider(['/usr/libexec/gsd-power'], env, 'org.gnome.SettingsDaemon.Power', 'gsd-power')

    def idle_anew(self):
        '''A new idle period begins: the user moves the pointer, as anyone back at the PC does.'''
        service = 'org.gnome.Mutter.RemoteDesktop'
        remote = dbus.Interface(self.bus.get_object(service, '/org/gnome/Mutter/RemoteDesktop'), service)
        session = dbus.Interface(self.bus.get_object(service, remote.CreateSession()), service + '.Session')
        session.Start()
        try:
            session.NotifyPointerMotionRelative(5.0, 5.0)
            time.sleep(0.1)
        finally:
            session.Stop()

    def pixel(self, x, y):
        '''The colour on the screen at (x, y), as (red, green, blue).'''
        path = os.path.join(self.work, 'pixel.png')
        self.screenshot(path)
        text = subprocess.run(['convert', path, '-format', '%[pixel:p{' + '%d,%d' % (x, y) + '}]', 'info:'],
                              stdout=subprocess.PIPE, text=True, check=True).stdout
        return tuple(int(float(v)) for v in text[text.index('(') + 1:text.index(')')].split(',')[:3])

    @staticmethod
    def _banner_grey(colour):
        '''Banners are grey, the desktop behind them blue.'''
        return max(colour) - min(colour) < 16 and max(colour) < 160

    def banner_shows(self, x=BANNER_BODY[0], y=BANNER_BODY[1]):
        '''Whether a notification banner covers (x, y).'''
        return self._banner_grey(self.pixel(x, y))

    def banner_action(self):
        '''The middle of the action button of the banner that shows, or None: found down the banner's middle as the
        lowest band in a lighter grey than the banner itself (its caption inside it).'''
        path = os.path.join(self.work, 'column.png')
        self.screenshot(path)
        text = subprocess.run(['convert', path, '-crop', '1x%d+%d+0' % (HEIGHT // 2, BANNER_BODY[0]), 'txt:-'],
                              stdout=subprocess.PIPE, text=True, check=True).stdout
        column = [tuple(int(float(v)) for v in line.split('(', 1)[1].split(')', 1)[0].split(',')[:3])
                  for line in text.splitlines()[1:]]
        return banner_action_row(column)

    def _leave_overview(self):
        '''It starts in the overview, as after a log-in, and may open it again while its start-up animation
        runs: closed until it has stayed closed for a second.'''
        properties = dbus.Interface(self.bus.get_object('org.gnome.Shell', '/org/gnome/Shell'),
                                    'org.freedesktop.DBus.Properties')
        closed_since = []

        def stays_closed():
            if properties.Get('org.gnome.Shell', 'OverviewActive'):
                properties.Set('org.gnome.Shell', 'OverviewActive', False)
                closed_since.clear()
            elif not closed_since:
                closed_since.append(time.monotonic())
            return closed_since and time.monotonic() - closed_since[0] >= 1.0
        d.wait_for(stays_closed, 20, 'the overview to stay closed')
        # Closed in the middle of its start-up animation, GNOME Shell 48 may keep the overview's hold on the pointer
        # (nothing lights up or takes a click, and only urgent banners show): once opened and closed whole, it lets
        # go.
        properties.Set('org.gnome.Shell', 'OverviewActive', True)
        time.sleep(1.0)
        closed_since.clear()
        d.wait_for(stays_closed, 20, 'the overview to stay closed once more')

    def focused(self):
        '''The titles of the windows on the screen that have the focus.'''
        introspect = dbus.Interface(self.bus.get_object('org.gnome.Shell.Introspect', '/org/gnome/Shell/Introspect'),
                                    'org.gnome.Shell.Introspect')
        return [str(w.get('title', '')) for w in introspect.GetWindows().values()
                if w['has-focus'] and not w['is-hidden']]

    def screenshot(self, path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        shot = dbus.Interface(self.bus.get_object('org.gnome.Shell.Screenshot', '/org/gnome/Shell/Screenshot'),
                              'org.gnome.Shell.Screenshot')
        ok, _written = shot.Screenshot(False, False, path)
        if not ok:
            raise AssertionError('GNOME Shell took no screenshot')

    def band_brightness(self, x, y):
        '''How light the screen is, from 0 to 1, in a band 200 px wide and 10 px high around (x, y).'''
        path = os.path.join(self.work, 'band.png')
        self.screenshot(path)
        return float(subprocess.run(['convert', path, '-crop', '200x10+%d+%d' % (x - 100, y - 5), '-format',
                                     '%[fx:mean]', 'info:'], stdout=subprocess.PIPE, text=True, check=True).stdout)

    def click(self, x, y, lights_up=False):
        '''A left click at (x, y) with Mutter's remote-desktop pointer. Its motion is relative: the pointer is first
        pushed into the bottom-left corner (not the top-left one, which opens the overview). Where what is clicked
        lights up under the pointer, the press waits for that, so that a click the shell holds back says so.'''
        service = 'org.gnome.Mutter.RemoteDesktop'
        remote = dbus.Interface(self.bus.get_object(service, '/org/gnome/Mutter/RemoteDesktop'), service)
        session = dbus.Interface(self.bus.get_object(service, remote.CreateSession()), service + '.Session')
        unlit = self.band_brightness(x, y) if lights_up else None
        session.Start()
        try:
            for dx, dy in ((0, 2 * HEIGHT), (-2 * WIDTH, 0), (x, y - (HEIGHT - 1))):
                session.NotifyPointerMotionRelative(float(dx), float(dy))
                time.sleep(0.1)
            if lights_up:
                d.wait_for(lambda: self.band_brightness(x, y) > unlit + 0.02, 5,
                           'what is under the pointer at (%d, %d) to light up' % (x, y))
            button_left = 0x110
            session.NotifyPointerButton(button_left, True)
            time.sleep(0.05)
            session.NotifyPointerButton(button_left, False)
            time.sleep(0.3)
        finally:
            session.Stop()


class KWinDesktop(WaylandDesktop):
    kind = 'kwin'
    current_desktop = 'KDE'
    notifications = False  # KWin alone serves none; plasmashell does in a full session

    def start_compositor(self):
        # Debian's binary carries a file capability that this kind of machine cannot grant: a plain copy runs.
        binary = os.path.join(self.work, 'kwin_wayland')
        shutil.copyfile(shutil.which('kwin_wayland'), binary)
        os.chmod(binary, 0o755)
        # Scripts print to the log only with their debug category on.
        env = dict(self.compositor_environment(), QT_LOGGING_RULES='kwin_scripting.debug=true')
        self.kwin = self.start_process([binary, '--virtual', '--width', str(WIDTH), '--height', str(HEIGHT),
                                        '--socket', self.display, '--no-lockscreen', '--no-global-shortcuts',
                                        '--no-kactivities'], env, self.compositor_log)
        self.wait_for_socket(self.kwin)
        d.wait_for(lambda: self.bus.name_has_owner('org.kde.KWin'), 20, 'KWin on the session bus')
        self._scripts = 0
        self._screenshots = None

    def start_power_decider(self, idle_seconds):
        '''KDE's decider of idle sleep, as a Plasma session runs it: PowerDevil, with a profile that suspends once KWin
        says the user was idle for `idle_seconds`.'''
        config = os.path.join(self.home, '.config')
        os.makedirs(config, exist_ok=True)
        # Plasma 5's profile file, and Plasma 6's settings.
        with open(os.path.join(config, 'powermanagementprofilesrc'), 'w') as f:
            f.write('[AC]\nicon=battery-charging\n\n[AC][SuspendSession]\nidleTime=%d\nsuspendThenHibernate=false\n'
                    'suspendType=1\n' % (idle_seconds * 1000))
        with open(os.path.join(config, 'powerdevilrc'), 'w') as f:
            f.write('[AC][SuspendAndShutdown]\nAutoSuspendAction=1\nAutoSuspendIdleTimeoutSec=%d\n' % idle_seconds)
        env = dict(self.base_environment(), XDG_CONFIG_HOME=config, WAYLAND_DISPLAY=self.display,
                   QT_QPA_PLATFORM='wayland')
        powerdevil = next(iter(glob.glob('/usr/lib/*/libexec/org_kde_powerdevil')), 'org_kde_powerdevil')
        self.start_decider([powerdevil], env, 'org.freedesktop.PowerManagement', 'PowerDevil')

    def idle_anew(self):
        '''A new idle period begins. No input can be injected into KWin from outside; KWin counts each idle watch
        from when it is set, and PowerDevil sets its watches anew when told to refresh.'''
        core = dbus.Interface(self.bus.get_object('org.kde.Solid.PowerManagement', '/org/kde/Solid/PowerManagement'),
                              'org.kde.Solid.PowerManagement')
        core.refreshStatus()

    def _run_script(self, body):
        '''Runs a KWin script and returns the lines it printed.'''
        self._scripts += 1
        marker = 'nolvar-%d' % self._scripts
        path = os.path.join(self.work, marker + '.js')
        with open(path, 'w') as f:
            f.write('print("%s begin");\n%s\nprint("%s end");\n' % (marker, body, marker))
        scripting = dbus.Interface(self.bus.get_object('org.kde.KWin', '/Scripting'), 'org.kde.kwin.Scripting')
        number = scripting.loadScript(path, marker, signature='ss')
        # KWin 6 puts a loaded script at /Scripting/ScriptN, KWin 5 at /N.
        for script_path in ('/Scripting/Script%d' % number, '/%d' % number):
            script = dbus.Interface(self.bus.get_object('org.kde.KWin', script_path, introspect=False),
                                    'org.kde.kwin.Script')
            try:
                script.run()
                break
            except dbus.exceptions.DBusException as error:
                if 'UnknownObject' not in error.get_dbus_name() and 'UnknownMethod' not in error.get_dbus_name():
                    raise
        else:
            raise AssertionError('KWin ran no script %d [on %s]' % (number, d.RELEASE))
        log = os.path.join(self.work, 'kwin.log')

        def printed():
            self.compositor_log.flush()
            with open(log, errors='replace') as f:
                text = f.read()
            if '%s end' % marker not in text:
                return None
            lines = text.split('%s begin' % marker, 1)[1].split('%s end' % marker, 1)[0].splitlines()
            return [line.split('js: ', 1)[1] for line in lines if 'js: ' in line] or ['']
        lines = d.wait_for(printed, 10, 'KWin to run a script')
        scripting.unloadScript(marker)
        return [line for line in lines if line]

    def _clients(self):
        # KWin 6 calls a window a window (windowList), KWin 5 a client (clientList).
        lines = self._run_script('''
var clients = workspace.windowList ? workspace.windowList() : workspace.clientList();
for (var i = 0; i < clients.length; ++i) {
    var c = clients[i];
    if (c.normalWindow || c.dialog)
        print(JSON.stringify({title: c.caption, active: c.active, attention: c.demandsAttention,
                              top: c.stackingOrder}));
}''')
        return [json.loads(line) for line in lines]

    def focused(self):
        return [c['title'] for c in self._clients() if c['active']]

    def topmost(self):
        clients = self._clients()
        return max(clients, key=lambda c: c['top'])['title'] if clients else None

    def attention(self, title):
        for client in self._clients():
            if client['title'] == title:
                return client['attention']
        return None

    def can_screenshot(self):
        '''Whether KWin can take screenshots: its screenshot effect, which Spectacle asks, loads where it composites
        with OpenGL (KWin 6 without a GPU composites with QPainter and has none) or is KWin 5.'''
        if self._screenshots is None:
            effects = dbus.Interface(self.bus.get_object('org.kde.KWin', '/Effects'), 'org.kde.kwin.Effects')
            self._screenshots = bool(effects.isEffectLoaded('screenshot') or effects.loadEffect('screenshot'))
        return self._screenshots

    def screenshot(self, path):
        if not self.can_screenshot():
            print('no screenshot %s: this KWin offers none without OpenGL [on %s]' % (path, d.RELEASE),
                  file=sys.stderr)
            return
        os.makedirs(os.path.dirname(path), exist_ok=True)
        env = dict(self.environment(), QT_QPA_PLATFORM='wayland')
        subprocess.run(['spectacle', '-b', '-n', '-f', '-o', path], env=env, check=True, timeout=30,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not os.path.exists(path):
            raise AssertionError('Spectacle took no screenshot [on %s]' % d.RELEASE)


class Program(d.Program):
    '''Nolvar started from the Wayland desktop's session; its window is known once AT-SPI shows it.'''

    def _wait_for_window(self):
        self.root = d.Node(self.desktop.reader, self._accessible_owner(), d.ROOT)
        self.window_titled('Kestrova', 40)
        return None


DESKTOPS = {'gnome': GnomeDesktop, 'kwin': KWinDesktop}
