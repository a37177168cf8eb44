#pragma once

#include <QDBusConnection>

#include <optional>

namespace os::nix {

/** What NetworkManager reports about the Internet connection. */
struct NetworkManagerStatus {
    bool connected = false;
    /** Modem, LAN and modem-busy bits of the active connections, and the proxy bit of the primary one. */
    quint32 flags = 0;
};

/** Asks NetworkManager on `bus` (all properties of an object in one call, each call within a short timeout);
 * std::nullopt when it does not answer. */
std::optional<NetworkManagerStatus> queryNetworkManager(const QDBusConnection& bus);

} // namespace os::nix
