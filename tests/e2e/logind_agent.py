#!/usr/bin/python3
'''A polkit authentication agent for one process, as a user at a terminal answers it: polkit's own pkttyagent on a
terminal of its own, answered with the user's password DELAY seconds after each prompt (a person types it). Every
prompt and what the agent says is written to LOG.

usage: logind_agent.py PID PASSWORD_FILE LOG DELAY
'''

import os
import pty
import sys
import time


def main(pid, password_file, log_path, delay):
    with open(password_file) as f:
        password = f.read().strip()
    child, terminal = pty.fork()
    if child == 0:
        os.execv('/usr/bin/pkttyagent', ['pkttyagent', '--process', pid])
    seen = b''
    with open(log_path, 'ab', buffering=0) as log:
        while True:
            try:
                chunk = os.read(terminal, 4096)
            except OSError:
                break
            if not chunk:
                break
            log.write(chunk)
            seen += chunk
            if seen.rstrip().endswith(b'Password:'):
                seen = b''
                time.sleep(delay)
                os.write(terminal, password.encode() + b'\n')


if __name__ == '__main__':
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4]))
