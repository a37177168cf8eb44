'''logind mock for Nolvar's tests: the stock template plus the scheduled shutdown.

Adds ScheduleShutdown, CancelScheduledShutdown and SetWallMessage with the
ScheduledShutdown, WallMessage and EnableWallMessages properties they change.
Parameters besides the stock ones: "CanPowerOffError" and "CanRebootError"
make those questions fail; "ScheduleShutdownError" makes ScheduleShutdown
refuse with that message, and "CancelScheduledShutdownError" the cancel;
"Hung": true makes logind stop answering once asked CanPowerOff or CanReboot
(the mock sleeps there). Nothing scheduled reads ("", 2^64 - 1), as logind
says it.
Changing ScheduledShutdown emits PropertiesChanged, as logind does. The mock
interface's Sleep does what logind does when a sleep begins: it puts its record
of the sleep, ("suspend", 0), in the place of a scheduled shutdown, dropping it,
and sends PrepareForSleep(true); Wake sends PrepareForSleep(false) and leaves
the record, as logind leaves it. The stock PowerOff and Reboot stay, recorded, so a
test can prove they were never called.
'''

import dbus
from dbusmock.templates import logind as stock
from dbusmock.templates.logind import *  # noqa: F401,F403 -- the stock names, re-exported

_stock_load = stock.load

_DENIED = 'org.freedesktop.DBus.Error.AccessDenied'


def _fail(message):
    def refuse(_self, *_args):
        raise dbus.exceptions.DBusException(message, name=_DENIED)
    return refuse


_NEVER = dbus.UInt64(2 ** 64 - 1)


def _schedule(manager, kind, usec):
    manager.Set(MAIN_IFACE, 'ScheduledShutdown', dbus.Struct((kind, dbus.UInt64(usec)), signature='st'))


def _cancel(manager):
    scheduled = manager.Get(MAIN_IFACE, 'ScheduledShutdown')
    manager.Set(MAIN_IFACE, 'ScheduledShutdown', dbus.Struct(('', _NEVER), signature='st'))
    return bool(scheduled[0])


def _set_wall_message(manager, text, enable):
    manager.Set(MAIN_IFACE, 'WallMessage', text)
    manager.Set(MAIN_IFACE, 'EnableWallMessages', enable)


def _sleep(manager):
    _schedule(manager, 'suspend', 0)
    manager.EmitSignal(MAIN_IFACE, 'PrepareForSleep', 'b', [True])


def _wake(manager):
    manager.EmitSignal(MAIN_IFACE, 'PrepareForSleep', 'b', [False])


def load(mock, parameters):
    _stock_load(mock, parameters)
    manager = mock  # the template's main object
    manager.AddProperties(MAIN_IFACE, dbus.Dictionary({
        'ScheduledShutdown': dbus.Struct(('', _NEVER), signature='st'),
        'WallMessage': '',
        'EnableWallMessages': False,
    }, signature='sv'))
    refusal = parameters.get('ScheduleShutdownError')
    manager.AddMethod(MAIN_IFACE, 'ScheduleShutdown', 'st', '', _fail(refusal) if refusal else _schedule)
    cancel_refusal = parameters.get('CancelScheduledShutdownError')
    manager.AddMethod(MAIN_IFACE, 'CancelScheduledShutdown', '', 'b',
                      _fail(cancel_refusal) if cancel_refusal else _cancel)
    manager.AddMethod(MAIN_IFACE, 'SetWallMessage', 'sb', '', _set_wall_message)
    manager.AddMethod('org.freedesktop.DBus.Mock', 'Sleep', '', '', _sleep)
    manager.AddMethod('org.freedesktop.DBus.Mock', 'Wake', '', '', _wake)
    for question in ('CanPowerOff', 'CanReboot'):
        if parameters.get(question + 'Error'):
            manager.AddMethod(MAIN_IFACE, question, '', 's', _fail(question + ' failed'))
        elif parameters.get('Hung'):
            manager.AddMethod(MAIN_IFACE, question, '', 's', 'import time; time.sleep(60)')
