#pragma once

#include <QString>

// Well-known names of the system services this program talks to.
namespace os::dbus {

inline const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

inline const QString NMService = QStringLiteral("org.freedesktop.NetworkManager");
inline const QString NMPath = QStringLiteral("/org/freedesktop/NetworkManager");
inline const QString NMInterface = QStringLiteral("org.freedesktop.NetworkManager");
inline const QString NMActiveInterface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
inline const QString NMSettingsConnectionInterface =
    QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");

// NetworkManager keeps each call short: a hung service must not freeze the window.
constexpr int CallTimeoutMs = 1000;

} // namespace os::dbus
