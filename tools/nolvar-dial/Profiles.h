// The profile named by the user, and where each connection type and VPN plugin keeps its login and password.
#pragma once

#include "NetworkManagerBus.h"

#include <optional>

namespace dial {

struct Profile {
    QString path;
    Settings settings;
    QString type() const { return settings.value("connection").value("type").toString(); }
};

/**
 * The profiles whose id is `id`, as Qt's D-Bus reads the ids: nothing in the name is read as anything else, but a
 * leading U+FEFF of an id is lost on the way (Qt's D-Bus reads every string as UTF-8 that may begin with a mark of
 * its encoding). NetworkManager lets two profiles have one id; all of them are listed. None when it cannot be asked.
 */
QList<Profile> profilesNamed(const QDBusConnection& bus, const QString& id);

/** PPPoE and mobile broadband: dialled connections that take a login. */
bool isModem(const QString& type);

/** The profile with `user` as its login where its type reads one; nothing when it takes none. */
std::optional<Settings> withLogin(const Profile& profile, const QString& user);

/** The password as the secrets of the setting NetworkManager asks for. */
Settings secretsFor(const Profile& profile, const QString& setting, const QString& password);

} // namespace dial
