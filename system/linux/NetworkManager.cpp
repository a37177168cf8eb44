#include "NetworkManager.h"

#include "DBusNames.h"
#include "LinkState.h"

#include "core/ConnectionKind.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace os::nix {

namespace {

std::optional<QVariant> call(const QDBusConnection& bus, const QString& path, const QString& interface,
                             const QString& method, const QVariantList& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(dbus::NMService, path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = bus.call(message, QDBus::Block, dbus::CallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().constFirst();
}

std::optional<QVariant> property(const QDBusConnection& bus, const QString& path, const QString& interface,
                                 const QString& name)
{
    const auto value = call(bus, path, dbus::PropertiesInterface, QStringLiteral("Get"), {interface, name});
    if (!value || !value->canConvert<QDBusVariant>())
        return std::nullopt;
    return value->value<QDBusVariant>().variant();
}

QList<QDBusObjectPath> objectPaths(const QVariant& value)
{
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QList<QDBusObjectPath>>(value.value<QDBusArgument>());
    return value.value<QList<QDBusObjectPath>>();
}

QString objectPath(const std::optional<QVariant>& value)
{
    if (!value)
        return {};
    return value->value<QDBusObjectPath>().path();
}

// A primary connection whose profile asks for a proxy (NM's proxy.method 1, "auto").
bool primaryHasProxy(const QDBusConnection& bus)
{
    const QString primary =
        objectPath(property(bus, dbus::NMPath, dbus::NMInterface, QStringLiteral("PrimaryConnection")));
    if (primary.isEmpty() || primary == u'/')
        return false;
    const QString profile = objectPath(property(bus, primary, dbus::NMActiveInterface, QStringLiteral("Connection")));
    if (profile.isEmpty() || profile == u'/')
        return false;
    const auto settings = call(bus, profile, dbus::NMSettingsConnectionInterface, QStringLiteral("GetSettings"));
    if (!settings || !settings->canConvert<QDBusArgument>())
        return false;
    const auto sections = qdbus_cast<QMap<QString, QVariantMap>>(settings->value<QDBusArgument>());
    return sections.value(QStringLiteral("proxy")).value(QStringLiteral("method")).toInt() == 1;
}

} // namespace

std::optional<NetworkManagerStatus> queryNetworkManager(const QDBusConnection& bus)
{
    if (!bus.isConnected())
        return std::nullopt;
    const auto state = property(bus, dbus::NMPath, dbus::NMInterface, QStringLiteral("State"));
    if (!state)
        return std::nullopt;

    NetworkManagerStatus status;
    status.connected = isConnectedState(state->toUInt());

    QList<ActiveConnection> connections;
    const auto active = property(bus, dbus::NMPath, dbus::NMInterface, QStringLiteral("ActiveConnections"));
    for (const QDBusObjectPath& path : active ? objectPaths(*active) : QList<QDBusObjectPath>{}) {
        const auto type = property(bus, path.path(), dbus::NMActiveInterface, QStringLiteral("Type"));
        const auto connState = property(bus, path.path(), dbus::NMActiveInterface, QStringLiteral("State"));
        if (type && connState)
            connections.append({type->toString(), connState->toUInt()});
    }
    status.flags = activeConnectionFlags(connections);
    if (status.connected && primaryHasProxy(bus))
        status.flags |= core::ConnectionProxy;
    return status;
}

} // namespace os::nix
