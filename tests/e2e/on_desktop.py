#!/usr/bin/python3
'''Runs a program on the end-to-end tests' private desktop: an X server of its own and a session bus whose
accessibility is switched on, as with a screen reader running. Its exit code is the program's.

usage: on_desktop.py PROGRAM [ARGUMENT...]
'''

import subprocess
import sys

import desktop as d

if __name__ == '__main__':
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    desktop = d.Desktop()
    try:
        env = dict(desktop.environment(), QT_QPA_PLATFORM='xcb')
        sys.exit(subprocess.run(sys.argv[1:], env=env).returncode)
    finally:
        desktop.close()
