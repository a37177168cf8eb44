'''NetworkManager mock for Nolvar's tests: the stock template plus what it lacks.

Adds the manager's PrimaryConnection and PrimaryConnectionType properties and
AddTypedConnection, which makes a profile of any type (with an optional proxy
setting) and an active connection for it in one call.
'''

import uuid

import dbus
import dbusmock
from dbusmock import MOCK_IFACE
from dbusmock.templates import networkmanager as stock
from dbusmock.templates.networkmanager import *  # noqa: F401,F403 -- the stock methods and names, re-exported

_stock_load = stock.load


def load(mock, parameters):
    _stock_load(mock, parameters)
    dbusmock.get_object(MANAGER_OBJ).AddProperties(MANAGER_IFACE, {
        'PrimaryConnection': dbus.ObjectPath('/'),
        'PrimaryConnectionType': '',
    })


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
    name = 'nolvar' + str(len(dbusmock.get_object(MANAGER_OBJ).Get(MANAGER_IFACE, 'ActiveConnections')))
    active = self.AddActiveConnection([], profile, '/', name, dbus.UInt32(state))
    if primary:
        manager = dbusmock.get_object(MANAGER_OBJ)
        manager.Set(MANAGER_IFACE, 'PrimaryConnection', dbus.ObjectPath(active))
        manager.Set(MANAGER_IFACE, 'PrimaryConnectionType', conn_type)
    return active
