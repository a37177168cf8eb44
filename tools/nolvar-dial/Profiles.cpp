#include "Profiles.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusReply>

#include <array>

namespace dial {

namespace {

// Where each VPN plugin keeps the login and the password. A plugin that reads the login from its data prefers
// it to vpn.user-name, so both are set.
struct VpnPlugin {
    const char* service;
    const char* userKey;
    const char* passwordKey;
};
constexpr std::array<VpnPlugin, 4> VpnPlugins{{
    {"org.freedesktop.NetworkManager.openvpn", "username", "password"},
    {"org.freedesktop.NetworkManager.pptp", "user", "password"},
    {"org.freedesktop.NetworkManager.l2tp", "user", "password"},
    {"org.freedesktop.NetworkManager.vpnc", "Xauth username", "Xauth password"},
}};

const VpnPlugin* vpnPlugin(const Profile& profile)
{
    const QString service = profile.settings.value("vpn").value("service-type").toString();
    for (const VpnPlugin& plugin : VpnPlugins)
        if (service == QLatin1String(plugin.service))
            return &plugin;
    // For an unlisted plugin withLogin() sets only user-name, and secretsFor() falls back to the
    // key "password".
    return nullptr;
}

StringMap stringMap(const QVariant& value)
{
    // A map that came over D-Bus is still packed as a QDBusArgument and must be unpacked, while
    // one stored by this code already is a StringMap. A missing value gives an empty map.
    return value.canConvert<QDBusArgument>() ? qdbus_cast<StringMap>(value) : value.value<StringMap>();
}

} // namespace

QList<Profile> profilesNamed(const QDBusConnection& bus, const QString& id)
{
    const QDBusReply<QList<QDBusObjectPath>> paths = call(bus, NMSettingsPath, NMSettingsInterface, "ListConnections");
    QList<Profile> named;
    if (!paths.isValid())
        return named;
    for (const QDBusObjectPath& path : paths.value()) {
        const QDBusReply<Settings> settings = call(bus, path.path(), NMSettingsConnectionInterface, "GetSettings");
        if (settings.isValid() && settings.value().value("connection").value("id").toString() == id)
            named.append(Profile{path.path(), settings.value()});
    }
    return named;
}

bool isModem(const QString& type)
{
    return type == "pppoe" || type == "gsm" || type == "cdma";
}

std::optional<Settings> withLogin(const Profile& profile, const QString& user)
{
    const QString type = profile.type();
    Settings settings = profile.settings;
    if (isModem(type)) {
        settings[type]["username"] = user;
    } else if (type == "vpn") {
        settings["vpn"]["user-name"] = user;
        if (const VpnPlugin* plugin = vpnPlugin(profile)) {
            // The map is taken out, changed in one key and put back whole, so the plugin's other
            // data survives. With vpnc, the login "anna" ends up in both user-name and "Xauth
            // username".
            StringMap data = stringMap(settings["vpn"].value("data"));
            data.insert(QLatin1String(plugin->userKey), user);
            settings["vpn"]["data"] = QVariant::fromValue(data);
        }
    } else {
        return std::nullopt;
    }
    return settings;
}

Settings secretsFor(const Profile& profile, const QString& setting, const QString& password)
{
    Settings secrets;
    if (setting == "vpn") {
        const VpnPlugin* plugin = vpnPlugin(profile);
        const StringMap vpnSecrets{
            {plugin ? QLatin1String(plugin->passwordKey) : QStringLiteral("password"), password}};
        secrets["vpn"]["secrets"] = QVariant::fromValue(vpnSecrets);
    } else if (setting == "802-11-wireless-security") {
        secrets[setting]["psk"] = password;
    } else {
        // pppoe, gsm, cdma, 802-1x and the like call the secret "password".
        secrets[setting]["password"] = password;
    }
    return secrets;
}

} // namespace dial
