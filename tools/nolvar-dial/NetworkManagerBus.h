// The small D-Bus helpers the dialer calls NetworkManager with.
#pragma once

#include "system/linux/DBusNames.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMap>
#include <QString>
#include <QVariant>

namespace dial {

using Settings = QMap<QString, QVariantMap>;
using StringMap = QMap<QString, QString>;

using namespace os::dbus;

// NetworkManager may take a while to list many profiles; this tool has no window to keep responsive.
constexpr int ToolCallTimeoutMs = 5000;

/**
 * A call of NetworkManager's, not yet sent. A NetworkManager that has stopped is reported, never started again by
 * the bus as a side effect.
 */
QDBusMessage methodCall(const QString& path, const QString& iface, const QString& method,
                        const QVariantList& arguments = {});

/** A call of NetworkManager's, waited for. */
QDBusMessage call(const QDBusConnection& bus, const QString& path, const QString& iface, const QString& method,
                  const QVariantList& arguments = {});

/** All properties of an object's interface; empty when it cannot be asked. */
QVariantMap properties(const QDBusConnection& bus, const QString& path, const QString& iface);

bool networkManagerRunning(const QDBusConnection& bus);
inline const QString NotRunningText = QStringLiteral("NetworkManager is not running");

/** Makes the settings and string maps known to D-Bus; once, before any call. */
void registerTypes();

} // namespace dial

Q_DECLARE_METATYPE(dial::Settings)
