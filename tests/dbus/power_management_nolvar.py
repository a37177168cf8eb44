'''org.freedesktop.PowerManagement.Inhibit, as KDE's PowerDevil and Xfce's power manager serve it, as far as
inhibitors go (idle_inhibitors.py).'''

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import idle_inhibitors  # noqa: E402

BUS_NAME = 'org.freedesktop.PowerManagement'
MAIN_OBJ = '/org/freedesktop/PowerManagement/Inhibit'
MAIN_IFACE = 'org.freedesktop.PowerManagement.Inhibit'
SYSTEM_BUS = False


def load(mock, parameters):
    idle_inhibitors.add(mock, MAIN_IFACE, 'ss', 'UnInhibit', parameters)
