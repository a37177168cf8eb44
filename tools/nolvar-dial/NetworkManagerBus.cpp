/*
 * Builds the D-Bus calls to NetworkManager, sends them and waits for the answers. call() sends
 * what methodCall() builds and properties() goes through call(), so the ban on auto-start and the
 * timeout are each set in one place. Settings and StringMap can travel in a message only after
 * registerTypes().
 */
#include "NetworkManagerBus.h"

#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusReply>

namespace dial {

QDBusMessage methodCall(const QString& path, const QString& iface, const QString& method, const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(NMService, path, iface, method);
    message.setArguments(arguments);
    message.setAutoStartService(false);
    return message;
}

QDBusMessage call(const QDBusConnection& bus, const QString& path, const QString& iface, const QString& method,
                  const QVariantList& arguments)
{
    return bus.call(methodCall(path, iface, method, arguments), QDBus::Block, ToolCallTimeoutMs);
}

QVariantMap properties(const QDBusConnection& bus, const QString& path, const QString& iface)
{
    const QDBusReply<QVariantMap> reply = call(bus, path, PropertiesInterface, QStringLiteral("GetAll"), {iface});
    return reply.isValid() ? reply.value() : QVariantMap();
}

bool networkManagerRunning(const QDBusConnection& bus)
{
    // The connection is checked first, since without one there may be no interface object to ask.
    return bus.isConnected() && bus.interface()->isServiceRegistered(NMService).value();
}

void registerTypes()
{
    qDBusRegisterMetaType<Settings>();
    qDBusRegisterMetaType<StringMap>();
}

} // namespace dial
