/*
 * Holds the D-Bus names and paths for calls to NetworkManager, logind, polkit and the notification
 * service. A call takes its service, object path and interface as plain strings, so a misspelt one
 * still compiles and fails only when the call is made. Being inline, each name is one object
 * shared by the sources that include it. Logind.cpp builds its messages from them and waits
 * CallTimeoutMs for a reply, or longer where the user may be prompted.
 */
#pragma once

#include <QString>

// Well-known names of the system services this program talks to.
namespace os::dbus {

// A service's properties are read through this interface; logind's ScheduledShutdown is fetched
// with its Get method.
inline const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Same text as NMInterface, but the two fill different slots of a call: this one says who is
// called, the other which group of methods.
inline const QString NMService = QStringLiteral("org.freedesktop.NetworkManager");
inline const QString NMPath = QStringLiteral("/org/freedesktop/NetworkManager");
inline const QString NMInterface = QStringLiteral("org.freedesktop.NetworkManager");
inline const QString NMActiveInterface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
inline const QString NMSettingsPath = QStringLiteral("/org/freedesktop/NetworkManager/Settings");
inline const QString NMSettingsInterface = QStringLiteral("org.freedesktop.NetworkManager.Settings");
inline const QString NMSettingsConnectionInterface =
    QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");
// What the dialer uses besides: the secret agent and VPN names.
inline const QString AgentManagerPath = QStringLiteral("/org/freedesktop/NetworkManager/AgentManager");
inline const QString AgentManagerInterface = QStringLiteral("org.freedesktop.NetworkManager.AgentManager");
inline const QString SecretAgentPath = QStringLiteral("/org/freedesktop/NetworkManager/SecretAgent");
inline const QString AgentIdentifier = QStringLiteral("org.nolvar.dial");
inline const QString SecretAgentInterface = QStringLiteral("org.freedesktop.NetworkManager.SecretAgent");
inline const QString UserCanceled = QStringLiteral("org.freedesktop.NetworkManager.SecretAgent.UserCanceled");
inline const QString VpnPluginPath = QStringLiteral("/org/freedesktop/NetworkManager/VPN/Plugin");
inline const QString VpnPluginInterface = QStringLiteral("org.freedesktop.NetworkManager.VPN.Plugin");
inline const QString VpnConnectionInterface = QStringLiteral("org.freedesktop.NetworkManager.VPN.Connection");
inline const QString NoSecrets = QStringLiteral("org.freedesktop.NetworkManager.SecretAgent.NoSecrets");

inline const QString LoginService = QStringLiteral("org.freedesktop.login1");
inline const QString LoginPath = QStringLiteral("/org/freedesktop/login1");
inline const QString LoginManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");
inline const QString PolkitService = QStringLiteral("org.freedesktop.PolicyKit1");
inline const QString PolkitPath = QStringLiteral("/org/freedesktop/PolicyKit1/Authority");
inline const QString PolkitInterface = QStringLiteral("org.freedesktop.PolicyKit1.Authority");
inline const QString NotificationsService = QStringLiteral("org.freedesktop.Notifications");
inline const QString NotificationsPath = QStringLiteral("/org/freedesktop/Notifications");
inline const QString NotificationsInterface = QStringLiteral("org.freedesktop.Notifications");
// Ping on this interface shows whether logind answers at all, before timedShutDown asks it
// anything else.
inline const QString PeerInterface = QStringLiteral("org.freedesktop.DBus.Peer");

// Each call is kept short: a hung service must not freeze the window.
constexpr int CallTimeoutMs = 1000;

} // namespace os::dbus
