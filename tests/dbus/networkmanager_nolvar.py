'''NetworkManager mock for Nolvar's tests: the stock template plus what it lacks.

Adds the manager's PrimaryConnection and PrimaryConnectionType properties, the
AgentManager, Update2 on profiles (what `nmcli connection modify` sends), a
DeactivateConnection that reports the deactivated state, and two helpers:
AddTypedConnection, which makes a profile of any type (with an optional proxy
setting) and an active connection for it in one call, and AddProfile, which
makes an inactive profile.
'''

import uuid

import dbus
import dbusmock
from dbusmock import MOCK_IFACE
from dbusmock.templates import networkmanager as stock
from dbusmock.templates.networkmanager import *  # noqa: F401,F403 -- the stock methods and names, re-exported

_stock_load = stock.load

AGENT_MANAGER_OBJ = '/org/freedesktop/NetworkManager/AgentManager'
AGENT_MANAGER_IFACE = 'org.freedesktop.NetworkManager.AgentManager'


def _update2(profile, settings, _flags, _args):
    '''Merges the new settings over the stored ones, as an in-memory update does (the mock records the flags).'''
    for setting, values in settings.items():
        profile.settings.setdefault(setting, {}).update(values)
    return dbus.Dictionary({}, signature='sv')


def _deactivate(manager, path):
    '''Reports the deactivated state (4) on the active connection, then drops it, as NetworkManager does.'''
    active = manager.Get(MANAGER_IFACE, 'ActiveConnections')
    if path not in active:
        raise dbus.exceptions.DBusException('Not active: ' + path,
                                            name='org.freedesktop.NetworkManager.ConnectionNotActive')
    conn = dbusmock.get_object(path)
    conn.Set(ACTIVE_CONNECTION_IFACE, 'State', dbus.UInt32(4))
    conn.EmitSignal(ACTIVE_CONNECTION_IFACE, 'StateChanged', 'uu', [dbus.UInt32(4), dbus.UInt32(2)])
    active.remove(dbus.ObjectPath(path))
    manager.Set(MANAGER_IFACE, 'ActiveConnections', dbus.Array(active, signature='o'))
    if manager.Get(MANAGER_IFACE, 'PrimaryConnection') == path:
        manager.Set(MANAGER_IFACE, 'PrimaryConnection', dbus.ObjectPath('/'))
        manager.Set(MANAGER_IFACE, 'PrimaryConnectionType', '')


def _add_update2(profile_path):
    dbusmock.get_object(profile_path).AddMethod(CSETTINGS_IFACE, 'Update2', 'a{sa{sv}}ua{sv}', 'a{sv}', _update2)


def load(mock, parameters):
    _stock_load(mock, parameters)
    manager = dbusmock.get_object(MANAGER_OBJ)
    manager.AddProperties(MANAGER_IFACE, {
        'PrimaryConnection': dbus.ObjectPath('/'),
        'PrimaryConnectionType': '',
    })
    manager.AddMethod(MANAGER_IFACE, 'DeactivateConnection', 'o', '', _deactivate)
    mock.AddObject(AGENT_MANAGER_OBJ, AGENT_MANAGER_IFACE, {}, [
        ('Register', 's', '', ''),
        ('RegisterWithCapabilities', 'su', '', ''),
        ('Unregister', '', '', ''),
    ])


@dbus.service.method(MOCK_IFACE, in_signature='ssuib', out_signature='s')
def AddTypedConnection(self, conn_id, conn_type, state, proxy_method, primary):
    '''Adds a profile of conn_type and activates it in the given NMActiveConnectionState.

    proxy_method < 0 leaves the profile without a proxy setting; primary makes it
    the manager's PrimaryConnection. Returns the active connection's path.
    '''
    settings = {
        'connection': {'id': conn_id, 'type': conn_type, 'uuid': str(uuid.uuid4())},
    }
    if proxy_method >= 0:
        settings['proxy'] = {'method': dbus.Int32(proxy_method)}
    profile = dbusmock.get_object(SETTINGS_OBJ).SettingsAddConnection(settings)
    _add_update2(profile)
    name = 'nolvar' + str(len(dbusmock.get_object(MANAGER_OBJ).Get(MANAGER_IFACE, 'ActiveConnections')))
    active = self.AddActiveConnection([], profile, '/', name, dbus.UInt32(state))
    if primary:
        manager = dbusmock.get_object(MANAGER_OBJ)
        manager.Set(MANAGER_IFACE, 'PrimaryConnection', dbus.ObjectPath(active))
        manager.Set(MANAGER_IFACE, 'PrimaryConnectionType', conn_type)
    return active


@dbus.service.method(MOCK_IFACE, in_signature='ssa{sa{sv}}', out_signature='s')
def AddProfile(self, conn_id, conn_type, extra):
    '''Adds an inactive profile of conn_type with the extra settings; returns its path.'''
    settings = {'connection': {'id': conn_id, 'type': conn_type, 'uuid': str(uuid.uuid4())}}
    for setting, values in extra.items():
        settings.setdefault(str(setting), {}).update(values)
    profile = dbusmock.get_object(SETTINGS_OBJ).SettingsAddConnection(settings)
    _add_update2(profile)
    return profile


@dbus.service.method(MOCK_IFACE, in_signature='ssu', out_signature='as')
def CalledWith(self, path, method, index):
    '''The argument at index of every recorded call of method on the object at path, as text.'''
    calls = dbusmock.get_object(path).call_log
    return [str(args[index]) for (_, name, args) in calls if name == method and len(args) > index]
