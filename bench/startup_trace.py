#!/usr/bin/python3
'''Where Nolvar's start-up goes: a build with -DNOLVAR_STARTUP_TRACE=ON prints a checkpoint (CLOCK_MONOTONIC)
at each step from main() to the first paint; this runs it on the benchmark's private desktop and prints, for each
checkpoint and for the X server's MapNotify, the median time since the process was started and since the step
before.

usage: startup_trace.py TRACE_BUILD_FOLDER [--starts N]
(./bench/run --trace configures and builds the folder, build/trace, and runs this.)
'''

import argparse
import os
import signal
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import windows  # noqa: E402 -- the benchmark's private desktop


def one_start(bench, program):
    '''[(checkpoint, ms since the start)] for one start, the window's mapping last.'''
    bench._drain()
    started = time.monotonic()
    process = subprocess.Popen([program], env=bench.environment(), cwd=bench.home, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True, start_new_session=True)
    try:
        mapped, _window, _title = bench._wait_mapped(process)
        # The first paint comes after the mapping, once the X server has exposed the window.
        time.sleep(0.5)
    finally:
        os.killpg(process.pid, signal.SIGTERM)
        output = process.communicate(timeout=10)[1]
    points = []
    for line in output.splitlines():
        if line.startswith('nolvar-trace '):
            _tag, stamp, name = line.split(' ', 2)
            points.append((name, (float(stamp) - started) * 1000))
    points.append(('window mapped (MapNotify)', (mapped - started) * 1000))
    return sorted(points, key=lambda point: point[1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('build')
    parser.add_argument('--starts', type=int, default=20)
    args = parser.parse_args()
    program = os.path.join(os.path.abspath(args.build), 'app', 'Nolvar')
    bench = windows.Bench(args.build, 0)
    runs = []
    try:
        one_start(bench, program)  # warms the page cache; not counted
        for _ in range(args.starts):
            runs.append(one_start(bench, program))
    finally:
        bench.close()
    names = [name for name, _ in runs[0]]
    print('Start-up of Nolvar, median of %d starts (ms since the process was started)' % args.starts)
    print('| checkpoint | since start | step |')
    print('|---|---:|---:|')
    previous = 0.0
    for name in names:
        times = [dict(run).get(name) for run in runs]
        at = statistics.median(t for t in times if t is not None)
        print('| %s | %.1f | %.1f |' % (name, at, at - previous))
        previous = at


if __name__ == '__main__':
    main()
