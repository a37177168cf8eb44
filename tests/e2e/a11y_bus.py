'''The desktop's accessibility bus for the window tests, standing in for at-spi-bus-launcher.

Answers GetAddress with the "address" parameter and reports accessibility as
switched on, as a desktop does while a screen reader runs: the program under
test then serves its widgets over AT-SPI on that bus, where the tests read
them.
'''

import dbus

BUS_NAME = 'org.a11y.Bus'
MAIN_OBJ = '/org/a11y/bus'
MAIN_IFACE = 'org.a11y.Bus'
SYSTEM_BUS = False


def load(mock, parameters):
    mock.AddMethod(MAIN_IFACE, 'GetAddress', '', 's', 'ret = %r' % str(parameters['address']))
    mock.AddProperties('org.a11y.Status', dbus.Dictionary({
        'IsEnabled': True,
        'ScreenReaderEnabled': True,
    }, signature='sv'))
