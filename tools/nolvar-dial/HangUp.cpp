/*
 * Asks NetworkManager for its active connections, picks out the dialled ones and deactivates them
 * one after another. The list is complete before the first deactivation, and a refusal does not
 * keep the remaining ones from being tried. Whether NetworkManager still runs is asked again once
 * something has come back empty or failed, because that decides which exit code is true.
 */
#include "HangUp.h"

#include "Profiles.h"
#include "Result.h"

#include <QDBusObjectPath>
#include <QDBusReply>

namespace dial {

namespace {

const QString StoppedText = QStringLiteral("NetworkManager stopped while hanging up");

bool isDialled(const QDBusConnection& bus, const QVariantMap& active)
{
    const QString type = active.value("Type").toString();
    // Properties that could not be read come as an empty map, whose type matches nothing here, so
    // such a connection is left up.
    if (active.value("Vpn").toBool() || type == "vpn" || type == "wireguard" || isModem(type) || type == "adsl")
        return true;
    if (type != "bluetooth")
        return false;
    // Bluetooth dial-up networking, not a personal-area network.
    const QString profile = active.value("Connection").value<QDBusObjectPath>().path();
    const QDBusReply<Settings> settings = call(bus, profile, NMSettingsConnectionInterface, "GetSettings");
    // A failed GetSettings counts as not dialled: a Bluetooth link of unknown kind stays up.
    return settings.isValid() && settings.value().value("bluetooth").value("type").toString() == "dun";
}

} // namespace

int hangUp()
{
    const QDBusConnection bus = QDBusConnection::systemBus();
    if (!networkManagerRunning(bus))
        return finish(NoNetworkManager, NotRunningText);
    const QVariantMap manager = properties(bus, NMPath, NMInterface);
    QStringList dialled;
    for (const QDBusObjectPath& path : qdbus_cast<QList<QDBusObjectPath>>(manager.value("ActiveConnections"))) {
        if (isDialled(bus, properties(bus, path.path(), NMActiveInterface)))
            dialled << path.path();
    }
    // Each call fails at once when NetworkManager stops meanwhile, and an unanswered listing looks empty: what it
    // could not answer is neither "nothing" nor a refusal.
    if (dialled.isEmpty())
        return networkManagerRunning(bus) ? finish(NoSuchConnection, QStringLiteral("nothing to hang up"))
                                          : finish(NetworkManagerStopped, StoppedText);
    QStringList refusals;
    for (const QString& path : dialled) {
        const QDBusMessage reply =
            call(bus, NMPath, NMInterface, "DeactivateConnection", {QVariant::fromValue(QDBusObjectPath(path))});
        if (reply.type() == QDBusMessage::ErrorMessage)
            refusals << reply.errorMessage();
    }
    if (!refusals.isEmpty() && !networkManagerRunning(bus))
        return finish(NetworkManagerStopped, StoppedText);
    // One refusal is enough for a failure: with three dialled connections and one error, the other
    // two were deactivated and the result is still Refused.
    if (!refusals.isEmpty())
        return finish(Refused, QStringLiteral("NetworkManager did not hang up: %1").arg(refusals.join("; ")));
    return finish(Success);
}

} // namespace dial
