#pragma once

#include <QList>
#include <QProcessEnvironment>
#include <QString>

#include <optional>

// How NetworkManager's and the kernel's view of the links maps onto the connection flags.
namespace os::nix {

/** One of NetworkManager's active connections: its connection type ("pppoe", "802-3-ethernet", …) and state. */
struct ActiveConnection {
    QString type;
    quint32 state = 0;
};

/** NetworkManager's global states that mean a default route exists (CONNECTED_SITE and CONNECTED_GLOBAL). */
bool isConnectedState(quint32 nmState);

/** The modem, LAN and modem-busy bits that NetworkManager's active connections stand for. */
quint32 activeConnectionFlags(const QList<ActiveConnection>& connections);

/** The interface that carries the IPv4 default route in /proc/net/route text; empty when there is none. */
QString defaultRouteInterface(const QString& routeTable);

/** The bit a default-route interface of this ARP hardware type (/sys/class/net/IF/type) stands for. */
quint32 interfaceFlags(std::optional<int> arpType, const QString& name);

/** True when the environment names a proxy in http_proxy, https_proxy or all_proxy (either case). */
bool proxyInEnvironment(const QProcessEnvironment& environment);

} // namespace os::nix
