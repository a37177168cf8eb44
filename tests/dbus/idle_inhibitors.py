'''What the session's idle-sleep deciders keep of their inhibitors, for the mocks of
org.gnome.SessionManager and org.freedesktop.PowerManagement.Inhibit: Inhibit hands
out a cookie and records (application, reason, flags); the uninhibit method takes it
back; the mock interface's Held lists what is held. Parameters: "Refuse" makes
Inhibit fail with that message (as gnome-session refuses an empty application ID),
"Hung": true makes it stop answering once asked.
'''

import dbus

MOCK_IFACE = 'org.freedesktop.DBus.Mock'


def add(mock, interface, inhibit_signature, uninhibit, parameters):
    mock.held = {}
    mock.next_cookie = 1

    def inhibit(_self, *args):
        if parameters.get('Hung'):
            import time
            time.sleep(60)
        if parameters.get('Refuse'):
            raise dbus.exceptions.DBusException(parameters['Refuse'], name=interface + '.Error.Refused')
        cookie = mock.next_cookie
        mock.next_cookie += 1
        # The session manager's (app_id, toplevel_xid, reason, flags); PowerManagement's (application, reason).
        record = (args[0], args[2], args[3]) if len(args) == 4 else (args[0], args[1], 0)
        mock.held[cookie] = record
        return dbus.UInt32(cookie)

    def take_back(_self, cookie):
        mock.held.pop(int(cookie), None)

    def held(_self):
        return dbus.Array([dbus.Struct((a, r, dbus.UInt32(f)), signature='ssu') for a, r, f in mock.held.values()],
                          signature='(ssu)')

    mock.AddMethod(interface, 'Inhibit', inhibit_signature, 'u', inhibit)
    mock.AddMethod(interface, uninhibit, 'u', '', take_back)
    mock.AddMethod(MOCK_IFACE, 'Held', '', 'a(ssu)', held)
