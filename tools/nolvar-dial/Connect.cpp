#include "Connect.h"

#include "Activation.h"
#include "Profiles.h"
#include "Result.h"

#include <QCoreApplication>
#include <QFile>

namespace dial {

namespace {
// NMSettingsUpdate2Flags: in memory only, the stored profile stays as it is.
constexpr uint UpdateInMemory = 0x2;
} // namespace

int connectEntry(const QString& entry, const QString& user)
{
    QByteArray input;
    QFile in;
    if (in.open(stdin, QIODevice::ReadOnly))
        input = in.readAll();
    if (input.endsWith('\n')) // typed or piped from a shell
        input.chop(1);
    const QString password = QString::fromUtf8(input);

    if (entry.isEmpty())
        return finish(BadInput, QStringLiteral("the connection name is empty"));
    const QDBusConnection bus = QDBusConnection::systemBus();
    if (!networkManagerRunning(bus))
        return finish(NoNetworkManager, NotRunningText);
    const std::optional<Profile> profile = findProfile(bus, entry);
    if (!profile)
        return finish(NoSuchConnection, QStringLiteral("there is no connection named \"%1\"").arg(entry));

    if (!user.isEmpty()) {
        if (const std::optional<Settings> settings = withLogin(*profile, user)) {
            // As D-Bus values, whatever the login holds; in memory only, the stored profile keeps its own.
            const QDBusMessage updated = call(bus, profile->path, NMSettingsConnectionInterface, "Update2",
                                              {QVariant::fromValue(*settings), UpdateInMemory, QVariantMap()});
            if (updated.type() == QDBusMessage::ErrorMessage)
                return finish(Refused,
                              QStringLiteral("NetworkManager did not take the login: %1").arg(updated.errorMessage()));
        }
    }

    Activation activation(bus, *profile, password);
    QString failure;
    if (!activation.start(failure))
        return finish(Refused, failure);
    QCoreApplication::exec();
    return activation.result();
}

} // namespace dial
