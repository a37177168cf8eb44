'''NetworkManager mock for Nolvar's tests: the stock template plus what it lacks.

Adds the manager's PrimaryConnection and PrimaryConnectionType properties, an
AgentManager that remembers who registered a secret agent, an
ActivateConnection that asks that agent for the profile's secrets before it
reports the connection activated, Update2 on profiles, a DeactivateConnection
that reports the deactivated state, and helpers: AddTypedConnection, which
makes a profile of any type (with an optional proxy setting) and an active
connection for it in one call, AddProfile, which makes an inactive profile, and
ReceivedSecrets, what the agent answered, and StoredValue, a profile's stored value.

Parameters: "RefuseSecrets" makes every activation ask the agent a second time
for new secrets, as NetworkManager does when the first ones failed;
"StallActivation" leaves every activation activating for ever, as a VPN whose
server does not answer; "SlowDeactivate", a file path, makes DeactivateConnection
create that file and then hang, so a test can stop the mock mid-call.
'''

import time
import uuid

import dbus
import dbus.service
import dbusmock
from gi.repository import GLib
from dbusmock import MOCK_IFACE
from dbusmock.templates import networkmanager as stock
from dbusmock.templates.networkmanager import *  # noqa: F401,F403 -- the stock methods and names, re-exported

_stock_load = stock.load

AGENT_MANAGER_OBJ = '/org/freedesktop/NetworkManager/AgentManager'
AGENT_MANAGER_IFACE = 'org.freedesktop.NetworkManager.AgentManager'
SECRET_AGENT_OBJ = '/org/freedesktop/NetworkManager/SecretAgent'
SECRET_AGENT_IFACE = 'org.freedesktop.NetworkManager.SecretAgent'

# NMActiveConnectionState and the reason given when secrets are missing
_ACTIVATING, _ACTIVATED, _DEACTIVATED = 1, 2, 4
_NO_SECRETS = 9
# NMSecretAgentGetSecretsFlags
_ALLOW_INTERACTION, _REQUEST_NEW = 0x1, 0x2

_state = {'agents': [], 'received': [], 'refuse': False, 'stall': False, 'slow_deactivate': ''}


class AgentManager(dbus.service.Object):
    '''Remembers the bus names of the secret agents, as NetworkManager does.'''

    # dbusmock looks a method up in this table first, then as dbus-python does.
    methods = {AGENT_MANAGER_IFACE: {}}
    interface = AGENT_MANAGER_IFACE

    @dbus.service.method(AGENT_MANAGER_IFACE, in_signature='s', out_signature='', sender_keyword='sender')
    def Register(self, _identifier, sender=None):
        _state['agents'].append(sender)

    @dbus.service.method(AGENT_MANAGER_IFACE, in_signature='su', out_signature='', sender_keyword='sender')
    def RegisterWithCapabilities(self, _identifier, _capabilities, sender=None):
        _state['agents'].append(sender)

    @dbus.service.method(AGENT_MANAGER_IFACE, in_signature='', out_signature='', sender_keyword='sender')
    def Unregister(self, sender=None):
        if sender in _state['agents']:
            _state['agents'].remove(sender)


def _secret_setting(settings):
    kind = str(settings['connection']['type'])  # a plain string, not the variant it is stored as
    return '802-11-wireless-security' if kind == '802-11-wireless' else kind


def _flatten(prefix, value):
    if isinstance(value, dict):
        return [line for key, inner in value.items()
                for line in _flatten((prefix + '.' if prefix else '') + str(key), inner)]
    return [prefix + '=' + str(value)]


def _set_state(active_path, state, reason):
    active = dbusmock.get_object(active_path)
    active.Set(ACTIVE_CONNECTION_IFACE, 'State', dbus.UInt32(state))
    active.EmitSignal(ACTIVE_CONNECTION_IFACE, 'StateChanged', 'uu', [dbus.UInt32(state), dbus.UInt32(reason)])


def _ask_secrets(agent, profile_path, active_path, flags):
    '''Asks the agent for the profile's secrets; activates on an answer, fails on a refusal.'''
    profile = dbusmock.get_object(profile_path)
    settings = dbus.Dictionary({name: dbus.Dictionary(values, signature='sv')
                                for name, values in profile.settings.items()}, signature='sa{sv}')
    setting = _secret_setting(profile.settings)

    def answered(secrets):
        _state['received'].extend(_flatten('', secrets))
        if _state['refuse'] and not flags & _REQUEST_NEW:
            GLib.idle_add(_ask_secrets, agent, profile_path, active_path, _ALLOW_INTERACTION | _REQUEST_NEW)
        else:
            _set_state(active_path, _ACTIVATED, 1)

    def refused(error):
        _state['received'].append('refused: ' + error.get_dbus_name())
        _set_state(active_path, _DEACTIVATED, _NO_SECRETS)

    bus = dbusmock.get_object(MANAGER_OBJ).connection
    bus.get_object(agent, SECRET_AGENT_OBJ, introspect=False).GetSecrets(
        settings, dbus.ObjectPath(profile_path), setting, dbus.Array([], signature='s'), dbus.UInt32(flags),
        dbus_interface=SECRET_AGENT_IFACE, reply_handler=answered, error_handler=refused)
    return False


def _activate(manager, profile_path, device, specific_object):
    '''Activates as the stock template does; with an agent registered, only once it has given the secrets.'''
    active_path = stock.activate_connection(manager, profile_path, device, specific_object)
    if _state['stall']:
        dbusmock.get_object(active_path).Set(ACTIVE_CONNECTION_IFACE, 'State', dbus.UInt32(_ACTIVATING))
        return active_path
    if _state['agents']:
        dbusmock.get_object(active_path).Set(ACTIVE_CONNECTION_IFACE, 'State', dbus.UInt32(_ACTIVATING))
        GLib.idle_add(_ask_secrets, _state['agents'][-1], str(profile_path), str(active_path), _ALLOW_INTERACTION)
    return active_path


def _update2(profile, settings, _flags, _args):
    '''Merges the new settings over the stored ones, as an in-memory update does (the mock records the flags).'''
    for setting, values in settings.items():
        profile.settings.setdefault(setting, {}).update(values)
    return dbus.Dictionary({}, signature='sv')


def _deactivate(manager, path):
    '''Reports the deactivated state (4) on the active connection, then drops it, as NetworkManager does.'''
    if _state['slow_deactivate']:
        with open(_state['slow_deactivate'], 'w', encoding='utf-8'):
            pass
        time.sleep(60)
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
    manager.AddMethod(MANAGER_IFACE, 'ActivateConnection', 'ooo', 'o', _activate)
    _state['refuse'] = bool(parameters.get('RefuseSecrets'))
    _state['stall'] = bool(parameters.get('StallActivation'))
    _state['slow_deactivate'] = str(parameters.get('SlowDeactivate', ''))
    AgentManager(mock.bus_name, AGENT_MANAGER_OBJ)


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


@dbus.service.method(MOCK_IFACE, in_signature='sss', out_signature='s')
def StoredValue(self, path, setting, key):
    '''A profile's stored setting.key, after "=": a D-Bus reader may drop a leading U+FEFF of a string.'''
    return '=' + str(dbusmock.get_object(path).settings[setting][key])


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='as')
def ReceivedSecrets(self):
    '''What secret agents answered, one "setting.key=value" line per secret, "refused: ERROR" per refusal.'''
    return _state['received']
