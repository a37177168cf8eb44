/*
 * Builds a connection status from a chain of blocking D-Bus reads. The manager's properties give
 * the overall state and the paths of the active connections; each of those is then read for its
 * type, state and profile, and the primary one's profile for its proxy setting. Only a failure at
 * the manager leaves the caller without a status: further down, an unreadable object just
 * contributes nothing.
 */
#include "NetworkManager.h"

#include "DBusNames.h"
#include "LinkState.h"

#include "core/ConnectionKind.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>

namespace os::nix {

namespace {

// Blocks the calling thread for up to CallTimeoutMs, and calls run one after another, so the
// worst-case wait grows with the number of active connections.
std::optional<QVariant> call(const QDBusConnection& bus, const QString& path, const QString& interface,
                             const QString& method, const QVariantList& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(dbus::NMService, path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = bus.call(message, QDBus::Block, dbus::CallTimeoutMs);
    // An error or a timeout also comes back as a message, just not of type ReplyMessage. The
    // emptiness check must precede constFirst(), which needs an element.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().constFirst();
}

// All of an object's properties in one round trip: a refresh needs several of each object's, and the first one
// runs while the window is being built.
std::optional<QVariantMap> properties(const QDBusConnection& bus, const QString& path, const QString& interface)
{
    const auto value = call(bus, path, dbus::PropertiesInterface, QStringLiteral("GetAll"), {interface});
    if (!value || !value->canConvert<QDBusArgument>())
        return std::nullopt;
    return qdbus_cast<QVariantMap>(value->value<QDBusArgument>());
}

QList<QDBusObjectPath> objectPaths(const QVariant& value)
{
    // An array inside a property map can arrive still marshalled, as a QDBusArgument; otherwise
    // the typed list is taken. A missing property gives an empty list.
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QList<QDBusObjectPath>>(value.value<QDBusArgument>());
    return value.value<QList<QDBusObjectPath>>();
}

QString objectPath(const QVariant& value)
{
    return value.value<QDBusObjectPath>().path();
}

bool isNullPath(const QString& path)
{
    // D-Bus has no empty object path, so "/" stands for no object; the empty string comes from a
    // property that was absent.
    return path.isEmpty() || path == u'/';
}

// A profile that asks for a proxy (NM's proxy.method 1, "auto").
bool profileHasProxy(const QDBusConnection& bus, const QString& profile)
{
    if (isNullPath(profile))
        return false;
    const auto settings = call(bus, profile, dbus::NMSettingsConnectionInterface, QStringLiteral("GetSettings"));
    if (!settings || !settings->canConvert<QDBusArgument>())
        return false;
    const auto sections = qdbus_cast<QMap<QString, QVariantMap>>(settings->value<QDBusArgument>());
    // A missing section or key reads as 0, hence no proxy.
    return sections.value(QStringLiteral("proxy")).value(QStringLiteral("method")).toInt() == 1;
}

} // namespace

std::optional<NetworkManagerStatus> queryNetworkManager(const QDBusConnection& bus)
{
    if (!bus.isConnected())
        return std::nullopt;
    const auto manager = properties(bus, dbus::NMPath, dbus::NMInterface);
    if (!manager || !manager->contains(QStringLiteral("State")))
        return std::nullopt;

    NetworkManagerStatus status;
    status.connected = isConnectedState(manager->value(QStringLiteral("State")).toUInt());

    QList<ActiveConnection> connections;
    QMap<QString, QString> profiles; // active connection -> its profile
    for (const QDBusObjectPath& path : objectPaths(manager->value(QStringLiteral("ActiveConnections")))) {
        const auto active = properties(bus, path.path(), dbus::NMActiveInterface);
        // A connection may vanish between the two reads; it is skipped rather than counted with an
        // empty type and state 0.
        if (!active || !active->contains(QStringLiteral("Type")) || !active->contains(QStringLiteral("State")))
            continue;
        connections.append(
            {active->value(QStringLiteral("Type")).toString(), active->value(QStringLiteral("State")).toUInt()});
        profiles.insert(path.path(), objectPath(active->value(QStringLiteral("Connection"))));
    }
    status.flags = activeConnectionFlags(connections);

    // The primary connection's profile decides the proxy bit.
    const QString primary = objectPath(manager->value(QStringLiteral("PrimaryConnection")));
    if (status.connected && !isNullPath(primary)) {
        QString profile = profiles.value(primary);
        // Testing for the key, not for an empty profile, avoids asking again about a primary
        // already read. If this read fails, the profile stays empty and no proxy bit is set.
        if (!profiles.contains(primary)) {
            if (const auto active = properties(bus, primary, dbus::NMActiveInterface))
                profile = objectPath(active->value(QStringLiteral("Connection")));
        }
        if (profileHasProxy(bus, profile))
            status.flags |= core::ConnectionProxy;
    }
    return status;
}

} // namespace os::nix
