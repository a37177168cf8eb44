#!/usr/bin/python3
'''Start-up of the Windows program under Wine next to a bare Qt window built the same way (MinGW, the same Qt
DLLs, in the same folder): from starting the process to the X server mapping its window. Wine's own costs are
large and vary, so only the ratio of the two medians means something.

usage: wine_startup.py ZIP BARE_WINDOW_EXE [--starts N]
'''

import argparse
import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import zipfile

from Xlib import X, display

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'tests', 'windows', 'program'))
import test_program as tp  # noqa: E402 -- the Wine desktop the Windows tests use

GOAL = 1.1  # Nolvar.exe's start-up against the bare window built the same way


def title(x, window):
    try:
        name = window.get_full_property(x.intern_atom('_NET_WM_NAME'), X.AnyPropertyType)
        if name and name.value:
            value = name.value
            return value.decode('utf-8', 'replace') if isinstance(value, bytes) else str(value)
        return str(window.get_wm_name() or '')
    except Exception:  # the window may be gone already
        return ''


def wait_mapped(x, process, expected, timeout=60):
    '''When the window titled `expected` was mapped; Wine maps windows of its own too.'''
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if process.poll() is not None:
            raise RuntimeError('ended with %s before showing a window' % process.returncode)
        if not x.pending_events():
            select.select([x.fileno()], [], [], 0.05)
            continue
        while x.pending_events():
            event = x.next_event()
            if event.type == X.MapNotify and not event.override and title(x, event.window) == expected:
                return time.monotonic()
    raise RuntimeError('no window within %d s' % timeout)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('zip')
    parser.add_argument('bare')
    parser.add_argument('--starts', type=int, default=10)
    # A run too short to judge by: the figures only.
    parser.add_argument('--figures-only', action='store_true')
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix='nolvar-wine-bench-')
    desktop = None
    try:
        with zipfile.ZipFile(args.zip) as archive:
            archive.extractall(work)
        # The zip holds one folder, named as the zip is.
        folder = os.path.join(work, os.path.splitext(os.path.basename(args.zip))[0])
        shutil.copy2(args.bare, os.path.join(folder, 'bare_window.exe'))
        with open(os.path.join(folder, 'qt.conf'), 'w') as f:
            f.write('[Platforms]\nWindowsArguments = fontengine=freetype\n')
        desktop = tp.Desktop(work)
        # One Wine server for all starts, as on a desktop where Wine already runs.
        subprocess.Popen([tp.WINESERVER, '-p'], env=desktop.env)
        x = display.Display(desktop.display)
        x.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
        x.sync()

        programs = [('bare Qt window', 'bare_window.exe', 'Bare window'), ('Nolvar', 'Nolvar.exe', 'Kestrova')]
        times = {name: [] for name, _, _ in programs}
        for start in range(args.starts + 1):  # the first round warms Wine's caches and is not counted
            for name, exe, window_title in programs[start % 2:] + programs[:start % 2]:
                while x.pending_events():
                    x.next_event()
                began = time.monotonic()
                process = subprocess.Popen([tp.WINE, exe], cwd=folder, env=desktop.env, stdin=subprocess.DEVNULL,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                try:
                    mapped = wait_mapped(x, process, window_title)
                finally:
                    process.terminate()
                    process.wait(20)
                if start:
                    times[name].append((mapped - began) * 1000)
        x.close()
    finally:
        if desktop:
            desktop.close()
        shutil.rmtree(work, ignore_errors=True)

    bare = statistics.median(times['bare Qt window'])
    nolvar = statistics.median(times['Nolvar'])
    print('Windows program under Wine, start-up to the mapped window, median of %d starts each' % args.starts)
    print('| program | start-up ms |\n|---|---:|')
    print('| bare Qt window (MinGW) | %.1f |\n| Nolvar.exe | %.1f |' % (bare, nolvar))
    ratio = nolvar / bare
    if not args.figures_only:
        print('Goal: wine_startup_vs_bare %.3f <= %.2f %s' % (ratio, GOAL, 'met' if ratio <= GOAL else 'MISSED'))
    print('wine_startup_vs_bare=%.2f' % ratio)


if __name__ == '__main__':
    main()
