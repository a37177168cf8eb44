#!/usr/bin/python3
'''Start-up time, memory and idling (shown, then hidden) of Nolvar next to the programs a user would pick instead
(kshutdown, qshutdown) and two bare Qt 6 windows as floors, all on one Xvfb, one program at a time, in alternating
order; then the tick-latency benchmark. Prints one table; its last line is
startup_vs_floor=A startup_vs_kshutdown=B pss_vs_floor=C idle_vs_clock=D hidden_wakeups_per_30s=E

usage: windows.py BUILD_FOLDER [--rounds N] [--starts N] [--idle SECONDS] [--actions N]

Each round starts every program once and measures all of it; start-up alone, being short and noisy, is also
measured in --starts further rounds, and its figure is the median of every start.
'''

import argparse
import os
import re
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib import X, display

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), 'tests', 'e2e'))
import desktop as d  # noqa: E402 -- the private X server and buses of the end-to-end tests

SETTLE_SECONDS = 3  # from the window being mapped to reading the memory
HIDE_SETTLE_SECONDS = 1  # from the window being unmapped to counting its idling
GOALS = {'startup_vs_floor': 1.3, 'startup_vs_kshutdown': 0.35, 'pss_vs_floor': 1.2, 'idle_vs_clock': 1.0,
         'hidden_wakeups_per_30s': 4, 'action_p99_ms': 10.0, 'hidden_action_p99_ms': 10.0}

# Commands a shutdown program might run by name: on the benchmark's PATH they only record that they were run.
POWER_COMMANDS = ('shutdown', 'poweroff', 'reboot', 'halt', 'systemctl', 'loginctl', 'dbus-send', 'qdbus',
                  'pm-suspend', 'pm-hibernate', 'xdg-screensaver', 'xset')


def process_tree(pid):
    '''pid and every process below it.'''
    children = {}
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open('/proc/%s/stat' % entry) as f:
                fields = f.read().rsplit(')', 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(entry))
    tree, pending = [], [pid]
    while pending:
        current = pending.pop()
        tree.append(current)
        pending.extend(children.get(current, []))
    return tree


def memory_kib(pids):
    '''(RSS, PSS) of the processes, in KiB.'''
    rss = pss = 0
    for pid in pids:
        try:
            with open('/proc/%d/smaps_rollup' % pid) as f:
                text = f.read()
        except OSError:
            continue
        rss += int(re.search(r'^Rss:\s+(\d+)', text, re.M).group(1))
        pss += int(re.search(r'^Pss:\s+(\d+)', text, re.M).group(1))
    return rss, pss


def activity(pids):
    '''(CPU seconds, context switches) of every thread so far. A thread switches out each time it goes back to
    sleep, so the switches over a period count its wake-ups; schedstat gives CPU time in nanoseconds, where
    /proc/PID/stat counts whole clock ticks.'''
    cpu = switches = 0
    for pid in pids:
        try:
            for task in os.listdir('/proc/%d/task' % pid):
                with open('/proc/%d/task/%s/schedstat' % (pid, task)) as f:
                    cpu += int(f.read().split()[0]) / 1e9
                with open('/proc/%d/task/%s/status' % (pid, task)) as f:
                    for line in f:
                        if line.startswith(('voluntary_ctxt_switches', 'nonvoluntary_ctxt_switches')):
                            switches += int(line.split()[1])
        except OSError:
            continue
    return cpu, switches


class Bench:
    def __init__(self, build, idle_seconds):
        self.idle_seconds = idle_seconds
        self.desktop = d.Desktop(accessibility=False)
        # Every program finds NetworkManager and logind as on a desktop, both mocked on the private system bus.
        self.desktop.start_network(
            lambda mock: mock.AddTypedConnection('Wired', '802-3-ethernet', d.dbus.UInt32(2), d.dbus.Int32(-1),
                                                 True))
        self.desktop.start_login()
        self.home = tempfile.mkdtemp(prefix='nolvar-bench-home-')
        self.guard = tempfile.mkdtemp(prefix='nolvar-bench-path-')
        self.guard_log = os.path.join(self.guard, 'ran.log')
        for command in POWER_COMMANDS:
            path = os.path.join(self.guard, command)
            with open(path, 'w') as f:
                f.write('#!/bin/sh\necho "$0 $*" >> %s\n' % self.guard_log)
            os.chmod(path, 0o755)
        self.x = display.Display(self.desktop.display)
        root = self.x.screen().root
        root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.x.sync()

    def environment(self):
        env = self.desktop.environment()
        env['HOME'] = self.home
        env['PATH'] = self.guard + ':' + env['PATH']
        return env

    def _drain(self):
        while self.x.pending_events():
            self.x.next_event()

    def _title(self, window):
        try:
            name = window.get_full_property(self.x.intern_atom('_NET_WM_NAME'), X.AnyPropertyType)
            if name and name.value:
                value = name.value
                return value.decode('utf-8', 'replace') if isinstance(value, bytes) else str(value)
            return str(window.get_wm_name() or '')
        except Exception:
            return ''

    def _wait_mapped(self, process, timeout=60):
        '''Seconds (monotonic) when the first ordinary top-level window was mapped, the window and its title.'''
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if process.poll() is not None:
                raise RuntimeError('ended with %s before showing a window' % process.returncode)
            if not self.x.pending_events():  # reads what has arrived
                select.select([self.x.fileno()], [], [], 0.05)
                continue
            while self.x.pending_events():
                event = self.x.next_event()
                if event.type == X.MapNotify and not event.override:
                    seen = time.monotonic()
                    return seen, event.window, self._title(event.window)
        raise RuntimeError('no window within %d s' % timeout)

    def measure(self, command, idle=True, settle=True):
        self._drain()
        started = time.monotonic()
        process = subprocess.Popen(command, env=self.environment(), cwd=self.home, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            mapped, window, title = self._wait_mapped(process)
            figures = {'startup_ms': (mapped - started) * 1000, 'title': title}
            if not settle:
                return figures
            time.sleep(max(0.0, mapped + SETTLE_SECONDS - time.monotonic()))
            tree = process_tree(process.pid)
            figures['rss_kib'], figures['pss_kib'] = memory_kib(tree)
            if idle:
                figures['cpu_ms'], figures['wakeups'] = self._idling(process)
                # Minimised, as a window manager minimises a window: unmapped.
                window.unmap()
                self.x.sync()
                time.sleep(HIDE_SETTLE_SECONDS)
                figures['hidden_cpu_ms'], figures['hidden_wakeups'] = self._idling(process)
            return figures
        finally:
            try:
                os.killpg(process.pid, signal.SIGTERM)
                process.wait(10)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()

    def _idling(self, process):
        '''CPU ms and wake-ups of the process and its children over the idle period, untouched.'''
        cpu0, switches0 = activity(process_tree(process.pid))
        time.sleep(self.idle_seconds)
        cpu1, switches1 = activity(process_tree(process.pid))
        return (cpu1 - cpu0) * 1000, switches1 - switches0

    def close(self):
        self.x.close()
        self.desktop.close()
        shutil.rmtree(self.home, ignore_errors=True)
        ran = open(self.guard_log).read() if os.path.exists(self.guard_log) else ''
        shutil.rmtree(self.guard, ignore_errors=True)
        return ran


def tick_latency(build, actions):
    result = subprocess.run([os.path.join(build, 'bench', 'tick_latency'), str(actions)], stdout=subprocess.PIPE,
                            text=True, env=dict(os.environ, QT_QPA_PLATFORM='offscreen'), check=True)
    last = result.stdout.strip().splitlines()[-1]
    return {k: float(v) for k, v in (pair.split('=') for pair in last.split())}


def machine():
    model = ''
    with open('/proc/cpuinfo') as f:
        for line in f:
            if line.startswith('model name'):
                model = line.split(':', 1)[1].strip()
                break
    with open('/proc/meminfo') as f:
        mem_gib = int(f.readline().split()[1]) / 1024 / 1024
    release = ''
    if os.path.exists('/etc/debian_version'):
        release = 'Debian ' + open('/etc/debian_version').read().strip()
    return '%s, %d cores, %.0f GiB, %s, Linux %s, Xvfb' % (model, os.cpu_count(), mem_gib, release,
                                                            os.uname().release)


def version(package):
    result = subprocess.run(['dpkg-query', '-W', '-f=${Version}', package], stdout=subprocess.PIPE, text=True)
    return result.stdout.strip()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('build')
    parser.add_argument('--rounds', type=int, default=5)
    parser.add_argument('--starts', type=int, default=15)
    parser.add_argument('--idle', type=float, default=30)
    parser.add_argument('--actions', type=int, default=100)
    # A run too short to judge by: the figures only.
    parser.add_argument('--figures-only', action='store_true')
    args = parser.parse_args()
    build = os.path.abspath(args.build)

    programs = [
        ('bare window', [os.path.join(build, 'bench', 'bare_window')]),
        ('clock window', [os.path.join(build, 'bench', 'bare_clock')]),
        ('Nolvar', [os.path.join(build, 'app', 'Nolvar')]),
        ('kshutdown ' + version('kshutdown'), ['/usr/bin/kshutdown']),
        ('qshutdown ' + version('qshutdown'), ['/usr/bin/qshutdown']),
    ]
    names = [name for name, _ in programs]
    runs = {name: [] for name in names}
    starts = {name: [] for name in names}
    bench = Bench(build, args.idle)
    try:
        # One start of each first, not counted: it brings the libraries into the page cache for everyone, and lets
        # each program write the settings of its first run (qshutdown shows a notice until it has).
        for name, command in programs:
            bench.measure(command, idle=False)
        for round_number in range(args.rounds):
            shift = round_number % len(programs)
            for name, command in programs[shift:] + programs[:shift]:
                figures = bench.measure(command)
                runs[name].append(figures)
                starts[name].append(figures['startup_ms'])
                print('round %d  %-18s %7.1f ms  PSS %6.1f MiB  CPU %6.1f ms  wake-ups %5d  hidden: CPU %6.1f ms  '
                      'wake-ups %5d  "%s"' % (round_number + 1, name, figures['startup_ms'], figures['pss_kib'] / 1024,
                                              figures['cpu_ms'], figures['wakeups'], figures['hidden_cpu_ms'],
                                              figures['hidden_wakeups'], figures['title']), file=sys.stderr, flush=True)
        for round_number in range(args.starts):
            shift = round_number % len(programs)
            for name, command in programs[shift:] + programs[:shift]:
                starts[name].append(bench.measure(command, idle=False, settle=False)['startup_ms'])
    finally:
        ran = bench.close()
    if ran:
        print('Commands run by the programs (stood in for, nothing done):\n' + ran, file=sys.stderr)

    latency = tick_latency(build, args.actions)

    def median(name, key):
        if key == 'startup_ms':
            return statistics.median(starts[name])
        return statistics.median(run[key] for run in runs[name])

    nolvar, floor, clock, kshutdown, qshutdown = names[2], names[0], names[1], names[3], names[4]
    print('Benchmarks, %s: medians of %d rounds (start-up: of %d starts); idle over %.0f s shown, then as long '
          'hidden (unmapped); memory %d s after the window is mapped' % (
              time.strftime('%Y-%m-%d'), args.rounds, args.rounds + args.starts, args.idle, SETTLE_SECONDS))
    print('Machine: ' + machine())
    print()
    print('| program | start-up ms | RSS MiB | PSS MiB | idle CPU ms | idle wake-ups | hidden CPU ms | hidden wake-ups |')
    print('|---|---:|---:|---:|---:|---:|---:|---:|')
    for name in names:
        print('| %s | %.1f | %.1f | %.1f | %.1f | %d | %.1f | %d |' % (
            name, median(name, 'startup_ms'), median(name, 'rss_kib') / 1024, median(name, 'pss_kib') / 1024,
            median(name, 'cpu_ms'), median(name, 'wakeups'), median(name, 'hidden_cpu_ms'),
            median(name, 'hidden_wakeups')))
    print()
    ratios = {}
    for key, label in (('startup_ms', 'start-up'), ('pss_kib', 'PSS'), ('rss_kib', 'RSS')):
        parts = []
        for other in (floor, kshutdown, qshutdown):
            value = median(nolvar, key) / median(other, key)
            parts.append('%.2f x %s' % (value, other))
            ratios[(key, other)] = value
        print('Nolvar %s: %s' % (label, ', '.join(parts)))
    cpu_ratio = median(nolvar, 'cpu_ms') / max(median(clock, 'cpu_ms'), 1e-9)
    wake_ratio = median(nolvar, 'wakeups') / max(median(clock, 'wakeups'), 1)
    print('Nolvar idle: CPU %.2f x, wake-ups %.2f x the clock window' % (cpu_ratio, wake_ratio))
    hidden_wakeups = median(nolvar, 'hidden_wakeups') * 30 / args.idle
    print('Nolvar hidden: %.1f wake-ups per 30 s (qshutdown %.1f, kshutdown %.1f)' % (
        hidden_wakeups, median(qshutdown, 'hidden_wakeups') * 30 / args.idle,
        median(kshutdown, 'hidden_wakeups') * 30 / args.idle))
    print('Tick latency (99th percentile): label %.1f ms, action %.1f ms, action while hidden %.1f ms' % (
        latency['label_p99_ms'], latency['action_p99_ms'], latency['hidden_action_p99_ms']))
    summary = {
        'startup_vs_floor': ratios[('startup_ms', floor)],
        'startup_vs_kshutdown': ratios[('startup_ms', kshutdown)],
        'pss_vs_floor': ratios[('pss_kib', floor)],
        'idle_vs_clock': max(cpu_ratio, wake_ratio),
        'hidden_wakeups_per_30s': hidden_wakeups,
    }
    checks = dict(summary, action_p99_ms=latency['action_p99_ms'],
                  hidden_action_p99_ms=latency['hidden_action_p99_ms'])
    if not args.figures_only:
        print('Goals: ' + ', '.join('%s %.3f <= %.2f %s' % (key, checks[key], goal, 'met' if checks[key] <= goal
                                                                else 'MISSED') for key, goal in GOALS.items()))
    print(' '.join('%s=%.2f' % (key, value) for key, value in summary.items()))


if __name__ == '__main__':
    main()
