#!/usr/bin/python3
'''Powering off as a user meets it, against the real systemd-logind and polkit: the installed Nolvar in a login
session of a booted Debian root (logind_root.sh makes it), driven through its window as a screen reader reads it
(logind_steps.py, inside the root), while this side watches logind and the root's PID 1 and reads its journal.
Each case boots the root afresh; a power-off really ends it.

usage: test_logind.py RELEASE LOWER WORK [unittest arguments]
'''

import glob
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time
import unittest

import dbus
import dbus.bus

import desktop as d

HERE = os.path.dirname(os.path.abspath(__file__))
DBUS_DIR = os.path.join(os.path.dirname(HERE), 'dbus')
ROOT_SH = os.path.join(os.path.dirname(os.path.dirname(HERE)), 'scripts', 'root.sh')
# The root is of this machine's architecture; its libraries are in that architecture's multiarch folder.
MULTIARCH = subprocess.run(['dpkg-architecture', '-qDEB_HOST_MULTIARCH'], stdout=subprocess.PIPE, text=True,
                           check=True).stdout.strip()
RELEASE = LOWER = WORK = None
CGROUPS = '/sys/fs/cgroup'
IN_ROOT_PATH = 'PATH=/usr/sbin:/usr/bin:/sbin:/bin'
SHARE = '/nolvar-test'  # the folder the root shares with this side
NOTICE_TEXT = 'you have to shutdown'
POWER_STATES = 'freeze mem disk\n'  # what the stand-in /sys/power/state offers
MACHINE_BUS = 'unix:path=/run/dbus/system_bus_socket'  # this machine's system bus, where it has one
live_machines = set()
RUN = os.getpid()  # names this run's cgroups apart from another run's


class Machine:
    '''One boot of the root: a fresh overlay over the installed root, booted with the root's own systemd-nspawn (so
    nothing of systemd is needed on this machine), with a network, /run and cgroups of its own.'''

    def __init__(self, name):
        self.name = name
        self.folder = os.path.join(WORK, name)
        self.root = os.path.join(self.folder, 'root')
        self.nolvar_pid = self.pid1 = self.ended_at = self.log = self.process = None
        live_machines.add(self)  # from here on, closed whatever happens
        shutil.rmtree(self.folder, ignore_errors=True)
        self.share = os.path.join(self.folder, 'share')
        for sub in ('upper', 'overlay', 'root', 'share'):
            os.makedirs(os.path.join(self.folder, sub))
        subprocess.run([ROOT_SH, 'mount-overlay', '%s:%s' % (os.path.join(WORK, 'installed'), LOWER),
                        os.path.join(self.folder, 'upper'), os.path.join(self.folder, 'overlay'), self.root],
                       check=True)
        self.user = self._user()
        os.chown(self.share, self.user, self.user)
        # The kernel's sleep controls, as logind and systemd-sleep read and write them, stood in for by files of
        # the boot's own: a sleep asked in the root "suspends" by writing to them and returns at once, and never
        # reaches the machine.
        self.power = os.path.join(self.folder, 'power')
        os.makedirs(self.power)
        for name, text in (('state', POWER_STATES), ('mem_sleep', 's2idle [deep]\n'), ('disk', '[platform]\n'),
                           ('nolvar-stand-in', '')):
            with open(os.path.join(self.power, name), 'w') as f:
                f.write(text)
        self._boot()

    def _user(self):
        with open(os.path.join(self.root, 'etc/passwd')) as f:
            return next(int(line.split(':')[2]) for line in f if line.startswith('tester:'))

    def _cgroups(self):
        # Named for this run too, so that another run's boot of the same case is another cgroup.
        return [os.path.join(hierarchy, '%s%d-%s' % (cgroup_prefix(), RUN, self.name))
                for hierarchy in cgroup_hierarchies()]

    def _boot(self):
        for group in self._cgroups():
            os.makedirs(group, exist_ok=True)

        def join_cgroups():
            for group in self._cgroups():
                with open(os.path.join(group, 'cgroup.procs'), 'w') as f:
                    f.write(str(os.getpid()))
        lib = os.path.join(self.root, 'usr/lib', MULTIARCH)
        # The root's own loader and libraries: its systemd may need a newer C library than this machine's.
        loader = sorted(glob.glob(os.path.join(lib, 'ld-linux*.so.*')))[0]
        command = [loader, '--library-path',
                   '%s/systemd:%s' % (lib, lib), os.path.join(self.root, 'usr/bin/systemd-nspawn'),
                   '--register=no', '--keep-unit', '--private-network', '--console=passive', '-D', self.root,
                   '-M', 'nolvar-' + self.name, '-b', '--bind-ro=%s:/e2e' % HERE,
                   '--bind-ro=%s:/e2e-dbus' % DBUS_DIR, '--bind=%s:%s' % (self.share, SHARE),
                   '--bind=%s:/sys/power' % self.power]
        self.log = open(os.path.join(self.folder, 'nspawn.log'), 'w')
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=self.log,
                                        stderr=subprocess.STDOUT, preexec_fn=join_cgroups)
        threading.Thread(target=self._watch, daemon=True).start()
        self.pid1 = d.wait_for(self._init_pid, 20, 'the root\'s init to start')
        d.wait_for(lambda: self._state() in ('running', 'degraded'), 60, 'the root to boot (%s)' % self._state())

    def _watch(self):
        self.process.wait()
        self.ended_at = time.time()

    def _init_pid(self):
        if self.process.poll() is not None:
            raise AssertionError('systemd-nspawn ended at boot: %s' % self.nspawn_output())
        # nspawn's child that is PID 1 in a namespace of its own (a helper child comes and goes before it).
        try:
            with open('/proc/%d/task/%d/children' % (self.process.pid, self.process.pid)) as f:
                children = f.read().split()
            for child in children:
                with open('/proc/%s/status' % child) as f:
                    ids = next(line.split()[1:] for line in f if line.startswith('NSpid:'))
                if len(ids) > 1 and ids[-1] == '1':
                    return int(child)
        except (OSError, StopIteration):
            pass
        return None

    def _state(self):
        return self.run('systemctl', 'is-system-running', check=False).stdout.strip()

    def nspawn_output(self):
        with open(os.path.join(self.folder, 'nspawn.log')) as f:
            return f.read()[-2000:]

    def running(self):
        return self.ended_at is None

    def run(self, *command, check=True, user=None):
        '''A command in the root, as its root user (or `user`), with its output.'''
        if user:
            command = ('runuser', '-u', user, '--') + command
        result = subprocess.run(['nsenter', '-t', str(self.pid1), '-a', 'env', '-i', IN_ROOT_PATH, 'LANG=C.UTF-8',
                                 *command], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=60)
        if check and result.returncode != 0:
            raise AssertionError('%s failed in the root: %s' % (' '.join(command), result.stdout))
        return result

    def start_session(self, seat=True):
        '''Nolvar started in a new login session of the test user: on seat0, the local and active session a user
        at the PC has, or without a seat (as over a remote login). Returns its process id.'''
        properties = ['-p', 'PAMName=login', '-p', 'Environment=XDG_SESSION_CLASS=user',
                      '-p', 'Environment=XDG_SESSION_TYPE=x11']
        if seat:
            properties += ['-p', 'Environment=XDG_SEAT=seat0']
        self.run('systemd-run', '--unit=nolvar-session', '--uid=tester', *properties, '/e2e/logind_session.sh',
                 SHARE)
        try:
            self.nolvar_pid = self.step('window')['pid']
            return self.nolvar_pid
        except AssertionError as failure:
            raise AssertionError('%s; Nolvar wrote: %s' % (failure, self.nolvar_output())) from None

    def share_password(self):
        '''The test user's password, where an agent run as that user reads it.'''
        path = os.path.join(self.share, 'password')
        shutil.copyfile(os.path.join(WORK, 'password'), path)
        os.chown(path, self.user, self.user)
        os.chmod(path, 0o600)

    def session(self):
        '''What logind says of the test user's session.'''
        sessions = self.run('loginctl', 'list-sessions', '--no-legend').stdout.split()
        shown = self.run('loginctl', 'show-session', sessions[0]).stdout
        return dict(line.split('=', 1) for line in shown.splitlines() if '=' in line)

    def step(self, name, *args):
        '''One of logind_steps.py's steps, run inside the root; what it found.'''
        result = self.run('/usr/bin/python3', '/e2e/logind_steps.py', SHARE, name, *map(str, args), check=False)
        try:
            found = json.loads(result.stdout.strip().splitlines()[-1])
        except (ValueError, IndexError):
            raise AssertionError('the step "%s" failed in the root: %s' % (name, result.stdout)) from None
        if 'failed' in found:
            raise AssertionError(found['failed'])
        return found

    def logind(self):
        return self.step('logind')

    def nolvar_output(self):
        try:
            with open(os.path.join(self.share, 'nolvar.log')) as f:
                return f.read() or 'nothing'
        except OSError:
            return 'nothing'

    def wait_end(self, timeout):
        '''Waits until the root has ended; when it did (epoch seconds), or None.'''
        deadline = time.monotonic() + timeout
        while self.running() and time.monotonic() < deadline:
            time.sleep(0.02)
        return self.ended_at

    def in_session(self, *command):
        '''A command of the test user's run inside the session Nolvar runs in (its cgroup), as a program the user
        starts from the desktop is: logind and polkit take it for that session's.'''
        sessions = self.run('loginctl', 'list-sessions', '--no-legend').stdout.split()
        scope = self.run('loginctl', 'show-session', sessions[0], '-p', 'Scope', '--value').stdout.strip()
        group = self.run('systemctl', 'show', '-p', 'ControlGroup', '--value', scope).stdout.strip()
        # In each hierarchy the root's systemd keeps (one, or the unified and name=systemd ones).
        join = ('for h in /sys/fs/cgroup /sys/fs/cgroup/unified /sys/fs/cgroup/systemd; do '
                '[ -e "$h%s/cgroup.procs" ] && echo $$ >"$h%s/cgroup.procs"; done; exec runuser -u tester -- "$@"'
                % (group, group))
        return self.run('sh', '-c', join, 'sh', *command, check=False)

    def assert_sleep_is_harmless(self):
        '''The root's /sys/power is the stand-in of its boot, checked before any sleep is asked: were the kernel's
        files reachable, the machine itself would sleep.'''
        self.run('test', '-e', '/sys/power/nolvar-stand-in')

    def slept(self):
        '''Whether systemd-sleep wrote a sleep state to the stand-in.'''
        with open(os.path.join(self.power, 'state')) as f:
            return f.read() != POWER_STATES

    def journal(self):
        '''The root's journal of this boot, read from its files once it has ended.'''
        return subprocess.run(['chroot', self.root, 'journalctl', '-D', '/var/log/journal', '-o', 'short-precise',
                               '--no-pager'], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True).stdout

    def close(self):
        live_machines.discard(self)
        if self.running() and self.pid1:
            # Its init gone, the kernel ends every process of the root's PID namespace.
            os.kill(self.pid1, 9)
        if self.process:
            self.process.wait()
        if self.log:
            self.log.close()
        subprocess.run([ROOT_SH, 'unmount', self.root])
        for group in self._cgroups():
            remove_cgroup(group)


def machine_logind():
    '''What this machine's own logind holds scheduled, or None where it has no system bus or no logind.'''
    try:
        bus = dbus.bus.BusConnection(MACHINE_BUS)
        held = bus.get_object('org.freedesktop.login1', '/org/freedesktop/login1').Get(
            'org.freedesktop.login1.Manager', 'ScheduledShutdown', dbus_interface='org.freedesktop.DBus.Properties')
        bus.close()
        return (str(held[0]), int(held[1]))
    except dbus.exceptions.DBusException:
        return None


def cgroup_prefix():
    return 'nolvar-%s-' % RELEASE


def cgroup_hierarchies():
    '''The hierarchies systemd writes to, where a boot gets a cgroup of its own: the one cgroup2 tree, or the
    unified and name=systemd ones of a hybrid machine.'''
    if os.path.exists(os.path.join(CGROUPS, 'cgroup.controllers')):
        return [CGROUPS]
    return [os.path.join(CGROUPS, h) for h in ('unified', 'systemd') if os.path.isdir(os.path.join(CGROUPS, h))]


def remove_cgroup(group):
    '''GROUP and the cgroups below it, deepest first; one with a process in it stays.'''
    for folder, _subfolders, _files in sorted(os.walk(group), key=lambda w: -len(w[0])):
        try:
            os.rmdir(folder)
        except OSError:
            pass


def remove_stale_cgroups():
    '''Cgroups of this release's boots left by a run that was killed (SIGKILL leaves no time to remove them).'''
    for hierarchy in cgroup_hierarchies():
        for entry in os.listdir(hierarchy):
            if entry.startswith(cgroup_prefix()):
                remove_cgroup(os.path.join(hierarchy, entry))


class LogindTest(d.ReleaseTestCase):
    boots = 0

    def setUp(self):
        LogindTest.boots += 1
        self.machine_held = machine_logind()
        self.machine = Machine('boot%d' % LogindTest.boots)

    def tearDown(self):
        self.machine.close()

    def assert_nothing_scheduled(self):
        held = self.machine.logind()
        self.assertEqual((held['kind'], held['usec'], held['file']), ('', 2 ** 64 - 1, False),
                         'logind holds a power-off')

    def assert_clean_power_off(self, moment):
        '''The root ends at logind's moment (epoch seconds) or up to 2 s after it, never before, and its journal
        tells a clean power-off.'''
        ended = self.machine.wait_end(moment - time.time() + 15)
        self.assertIsNotNone(ended, 'the root still runs 15 s after its power-off moment')
        self.assertGreaterEqual(ended, moment, 'the root ended before logind\'s moment')
        self.assertLessEqual(ended, moment + 2, 'the root ended %.1f s after logind\'s moment' % (ended - moment))
        journal = self.machine.journal()
        missing = [line for line in ('systemd-logind[', 'System is powering down',
                                     'Reached target poweroff.target', 'systemd[1]: Shutting down.')
                   if line not in journal]
        self.assertEqual(missing, [], 'the journal tells no clean power-off; it ends: %s' %
                         '\n'.join(journal.splitlines()[-8:]))
        return ended

    def assert_apart_from_the_machine(self):
        '''Nolvar runs on the root's network and /run (so the root's system bus and logind), and this machine's own
        logind, where it has one, holds what it held before the case.'''
        pid = self.machine.nolvar_pid
        theirs = self.machine.run('readlink', '/proc/%d/ns/net' % pid).stdout.strip()
        self.assertNotEqual(theirs, os.readlink('/proc/self/ns/net'), 'Nolvar is on this machine\'s network')
        theirs = int(self.machine.run('stat', '-L', '-c', '%d', '/proc/%d/root/run' % pid).stdout.strip())
        self.assertNotEqual(theirs, os.stat('/run').st_dev, 'Nolvar sees this machine\'s /run')
        environment = self.machine.run('cat', '/proc/%d/environ' % pid).stdout
        self.assertNotIn('DBUS_SYSTEM_BUS_ADDRESS', environment, 'Nolvar was given another system bus')
        self.assertEqual(machine_logind(), self.machine_held, 'this machine\'s own logind was asked')

    def power_off_now(self):
        '''Presses "&Power off PC Now"; the notice and logind's moment (epoch seconds) it shows.'''
        pressed = self.machine.step('press', 'alt+p')['at']
        notice = self.machine.step('notice')
        held = self.machine.logind()
        self.assert_apart_from_the_machine()
        self.assertEqual(held['kind'], 'poweroff')
        self.assertTrue(held['file'], 'logind keeps no schedule file')
        moment = held['usec'] / 1e6
        self.assertAlmostEqual(moment, pressed + 30, delta=2)
        self.assertIn(NOTICE_TEXT, notice['labels'])
        self.assertEqual(notice['name'], 'This PC powers off at %s' % held['local'])
        self.assertLessEqual(abs(notice['left'] - (moment - time.time())), 1.5, notice)
        return pressed, moment, notice

    def nolvar_locks(self):
        '''The locks Nolvar holds in logind, each as (what, mode, why), sorted.'''
        return sorted((lock['what'], lock['mode'], lock['why']) for lock in self.machine.step('inhibitors')['locks']
                      if lock['who'] == 'Nolvar')

    def test_pending_power_off_keeps_the_pc_awake_until_given_back(self):
        self.machine.start_session()
        self.assertEqual(self.nolvar_locks(), [])
        self.power_off_now()
        held = self.machine.logind()
        locks = d.wait_for(lambda: len(self.nolvar_locks()) == 2 and self.nolvar_locks(), 5, 'Nolvar\'s locks')
        why = locks[0][2]
        self.assertTrue(why.startswith('Power-off scheduled for %s ' % held['local']), why)
        # With no session manager here, logind's idle lock, and a delay to act before a sleep: never a sleep lock
        # that blocks, which from systemd 257 on would bind the user's own suspend too.
        self.assertEqual(locks, [('idle', 'block', why), ('sleep', 'delay', why)])
        self.machine.step('cancel')
        d.wait_for(lambda: self.nolvar_locks() == [], 5, 'the locks to be given back after the cancel')
        # Held again, then the program killed: the locks go with it.
        self.power_off_now()
        d.wait_for(lambda: len(self.nolvar_locks()) == 2, 5, 'Nolvar\'s locks again')
        self.machine.run('kill', '-KILL', str(self.machine.nolvar_pid))
        d.wait_for(lambda: self.nolvar_locks() == [], 5, 'the locks to go with the killed program')

    def test_own_suspend_while_a_power_off_is_pending_goes_ahead_and_the_moment_stays(self):
        self.machine.assert_sleep_is_harmless()
        self.machine.start_session()
        _pressed, moment, _notice = self.power_off_now()
        d.wait_for(lambda: len(self.nolvar_locks()) == 2, 5, 'Nolvar\'s locks')
        can = self.machine.in_session('busctl', 'call', 'org.freedesktop.login1', '/org/freedesktop/login1',
                                      'org.freedesktop.login1.Manager', 'CanSuspend')
        self.assertEqual(can.stdout.strip(), 's "yes"', 'the user may not suspend at once: %s' % can.stdout)
        heard = {}
        watcher = threading.Thread(target=lambda: heard.update(self.machine.step('watch-logind', 12)))
        watcher.start()
        d.wait_for(lambda: os.path.exists(os.path.join(self.machine.share, 'watching')), 10, 'the watch to listen')
        # The user's own suspend, from the session, not interactive: it would fail if a password were wanted.
        asked = time.monotonic()
        suspend = self.machine.in_session('busctl', 'call', 'org.freedesktop.login1', '/org/freedesktop/login1',
                                          'org.freedesktop.login1.Manager', 'Suspend', 'b', 'false')
        self.assertEqual(suspend.returncode, 0, 'the suspend was refused: %s' % suspend.stdout)
        d.wait_for(self.machine.slept, 10, 'the root to sleep')
        # logind waits up to 5 s for a delay lock: Nolvar acted and let go well before.
        self.assertLess(time.monotonic() - asked, 4, 'the sleep waited long for Nolvar')
        watcher.join()
        # On waking Nolvar asked for the same moment again. logind itself overwrites a scheduled power-off with
        # ("suspend", 0) when a sleep begins (systemd 252 and 257 alike), and keeps that after waking: a power-off
        # not asked again would be lost.
        events = [event for event in heard['heard'] if event[:2] != ['scheduled', 'suspend']]
        said = '%s; boxes: %s' % (heard, self.machine.step('boxes'))
        self.assertEqual([event[0] for event in events if event[0] == 'sleep'], ['sleep', 'sleep'], said)
        woke = events.index(['sleep', False])
        self.assertEqual(events[:woke].count(['sleep', True]), 1, said)
        self.assertNotIn('poweroff', [event[1] for event in events[:woke] if event[0] == 'scheduled'], said)
        self.assertEqual(events[-1][:2], ['scheduled', 'poweroff'], said)
        again = events[-1][2] / 1e6
        self.assertGreaterEqual(again, moment - 0.001)
        self.assertLessEqual(again, moment + 1)
        self.machine.step('notice')
        self.assertEqual(self.machine.step('boxes')['boxes'], [])
        self.assert_clean_power_off(again)
        # Nolvar cancelled nothing: from systemd 257 on, a cancel while the sleep waits for its delay locks
        # cancels the sleep itself.
        journal = self.machine.journal()
        self.assertRegex(journal, r"Entering sleep state 'suspend'|Performing sleep operation 'suspend'")
        self.assertNotIn('System shutdown has been cancelled', journal)

    def test_logind_drops_a_scheduled_power_off_when_a_sleep_begins(self):
        # What the window relies on: a power-off logind holds does not outlast a sleep, so it is asked again on
        # waking; were it kept, logind would carry it out the instant the PC wakes, however late.
        self.machine.assert_sleep_is_harmless()
        manager = ('busctl', 'call', 'org.freedesktop.login1', '/org/freedesktop/login1',
                   'org.freedesktop.login1.Manager')
        self.machine.run(*manager, 'ScheduleShutdown', 'st', 'poweroff', str(int((time.time() + 60) * 1e6)))
        self.assertEqual(self.machine.logind()['kind'], 'poweroff')
        self.machine.run(*manager, 'Suspend', 'b', 'false')
        d.wait_for(self.machine.slept, 10, 'the root to sleep')
        d.wait_for(lambda: re.search(r"Operation '(sleep|suspend)' finished", self.machine.run(
            'journalctl', '-u', 'systemd-logind', '--no-pager').stdout), 10, 'the sleep to end')
        held = self.machine.logind()
        self.assertNotEqual(held['kind'], 'poweroff', held)
        self.assertFalse(held['file'], 'logind keeps its schedule file')

    def test_power_off_now_ends_the_root_30_s_after_the_press(self):
        self.machine.start_session()
        self.assertEqual(self.machine.session()['Active'], 'yes')
        pressed, moment, notice = self.power_off_now()
        # The notice counts down.
        time.sleep(2.2)
        self.assertLess(self.machine.step('notice')['left'], notice['left'])
        ended = self.assert_clean_power_off(moment)
        self.assertAlmostEqual(ended - pressed, 30, delta=2.5)

    def test_scheduled_power_off_reaches_logind_in_its_second(self):
        # The picker shows the minute the program started in, where the keys move its seconds.
        d.wait_for(lambda: time.localtime().tm_sec <= 35, 30, 'the first 35 seconds of a minute')
        self.machine.start_session()
        target = int(time.time()) + 8
        self.machine.step('set-power-off', target)
        self.assertLess(time.time() + 1, target, 'setting the picker took too long')
        self.assert_nothing_scheduled()
        d.wait_for(lambda: self.machine.logind()['kind'], target - time.time() + 5, 'logind to hold a power-off')
        held = self.machine.logind()
        # Asked in the set second, for 30 s later.
        self.assertEqual(int(held['usec'] / 1e6) - 30, target)
        self.machine.step('notice')
        self.assert_clean_power_off(held['usec'] / 1e6)

    def test_cancel_in_the_notice_leaves_the_root_up(self):
        self.machine.start_session()
        _pressed, moment, _notice = self.power_off_now()
        self.machine.step('cancel')
        self.machine.step('no-notice')
        self.assert_nothing_scheduled()
        self.assertEqual(self.machine.step('boxes')['boxes'], [])
        self.assertIsNone(self.machine.wait_end(moment + 5 - time.time()), 'the root powered off after the cancel')
        self.assertEqual(self.machine.run('systemctl', 'is-system-running', check=False).stdout.strip(), 'running')

    def test_logind_restarted_while_pending_loses_nothing(self):
        self.machine.start_session()
        _pressed, moment, _notice = self.power_off_now()
        time.sleep(5)
        self.machine.run('systemctl', 'restart', 'systemd-logind')
        # Until shortly before the moment: the window answers, its clock moves on and the notice stays true.
        clocks = set()
        while time.time() < moment - 4:
            asked = time.monotonic()
            clocks.add(self.machine.step('clock')['time'])
            notice = self.machine.step('notice')
            self.assertLess(time.monotonic() - asked, 5, 'the window took long to answer')
            self.assertLessEqual(abs(notice['left'] - (moment - time.time())), 1.5, notice)
            time.sleep(0.5)
        self.assertGreater(len(clocks), 10, 'the clock did not move on: %s' % sorted(clocks))
        self.assertEqual(self.machine.logind()['usec'] / 1e6, moment)
        self.assert_clean_power_off(moment)

    def test_seatless_session_is_refused_without_an_agent_and_the_clock_ticks(self):
        self.machine.start_session(seat=False)
        self.assertEqual(self.machine.session().get('Seat', ''), '')
        self.machine.step('press', 'alt+p')
        shown = self.machine.step('box', 'function failed...')
        self.assertEqual(self.machine.step('boxes')['boxes'], [shown['labels']])
        first = self.machine.step('clock')['time']
        d.wait_for(lambda: self.machine.step('clock')['time'] != first, 5, 'the clock to move on behind the box')
        self.assert_nothing_scheduled()
        self.machine.step('ok')
        self.assertEqual(self.machine.step('boxes')['boxes'], [])
        self.assert_nothing_scheduled()

    def test_seatless_session_with_an_agent_asks_the_password_once(self):
        pid = self.machine.start_session(seat=False)
        self.machine.share_password()
        # The user takes a few seconds to type the password.
        typing = 6
        self.machine.run('systemd-run', '--unit=nolvar-agent', '--uid=tester', '/usr/bin/python3',
                         '/e2e/logind_agent.py', str(pid), os.path.join(SHARE, 'password'),
                         os.path.join(SHARE, 'agent.log'), str(typing))
        pressed = self.machine.step('press', 'alt+p')['at']
        notice = self.machine.step('notice', 20)
        with open(os.path.join(self.machine.share, 'agent.log')) as f:
            asked = f.read()
        self.assertEqual(asked.count('Password:'), 1, asked)
        self.assertIn('org.freedesktop.login1.power-off', asked)
        held = self.machine.logind()
        self.assertEqual(held['kind'], 'poweroff')
        # The 30 s of notice start once the password is given, and the notice names logind's moment.
        moment = held['usec'] / 1e6
        self.assertAlmostEqual(moment, pressed + typing + 30, delta=2.5)
        self.assertEqual(notice['name'], 'This PC powers off at %s' % held['local'])
        self.assertLessEqual(abs(notice['left'] - (moment - time.time())), 1.5, notice)
        self.assertEqual(self.machine.step('boxes')['boxes'], [])

    def test_polkit_rule_saying_no_is_refused(self):
        rules = os.path.join(self.machine.root, 'etc/polkit-1/rules.d')
        os.makedirs(rules, exist_ok=True)
        with open(os.path.join(rules, '00-nolvar-test.rules'), 'w') as f:
            f.write('polkit.addRule(function(action, subject) {\n'
                    '    if (action.id.indexOf("org.freedesktop.login1.power-off") == 0)\n'
                    '        return polkit.Result.NO;\n'
                    '});\n')
        self.machine.start_session()
        self.machine.step('press', 'alt+p')
        self.machine.step('box', 'Error adjusting process privileges.')
        self.machine.step('ok')
        self.machine.step('box', 'function failed...')
        self.machine.step('ok')
        self.assertEqual(self.machine.step('boxes')['boxes'], [])
        self.assert_nothing_scheduled()


if __name__ == '__main__':
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    RELEASE, LOWER, WORK = sys.argv[1], sys.argv[2], sys.argv[3]
    # Interrupted (Ctrl+C, or a SIGTERM), the boots still running are ended and their cgroups removed all the same.
    signal.signal(signal.SIGTERM, signal.default_int_handler)
    remove_stale_cgroups()
    try:
        program = unittest.main(argv=[sys.argv[0]] + sys.argv[4:], verbosity=2, exit=False)
    finally:
        for machine in list(live_machines):
            machine.close()
        remove_stale_cgroups()
    sys.exit(not program.result.wasSuccessful())
