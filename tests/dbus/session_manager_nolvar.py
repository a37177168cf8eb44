'''gnome-session's org.gnome.SessionManager as far as inhibitors go (idle_inhibitors.py).'''

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import idle_inhibitors  # noqa: E402

BUS_NAME = 'org.gnome.SessionManager'
MAIN_OBJ = '/org/gnome/SessionManager'
MAIN_IFACE = 'org.gnome.SessionManager'
SYSTEM_BUS = False


def load(mock, parameters):
    idle_inhibitors.add(mock, MAIN_IFACE, 'susu', 'Uninhibit', parameters)
