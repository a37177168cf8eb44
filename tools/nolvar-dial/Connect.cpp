#include "Connect.h"

#include "Activation.h"
#include "Profiles.h"
#include "Result.h"
#include "system/linux/DialerResult.h"

#include <QCoreApplication>
#include <QFile>

namespace dial {

namespace {
// NMSettingsUpdate2Flags: in memory only, the stored profile stays as it is.
constexpr uint UpdateInMemory = 0x2;
} // namespace

int connectEntry(const QString& entry, const QString& user)
{
    // The password is every byte the program wrote, a line end included: the program writes the field as it holds it.
    QByteArray input;
    QFile in;
    if (in.open(stdin, QIODevice::ReadOnly))
        input = in.readAll();
    const QString password = os::nix::decodeExactly(QStringConverter::Utf8, input);

    if (entry.isEmpty())
        return finish(BadInput, QStringLiteral("the connection name is empty"));
    // D-Bus strings hold no null character: the password would reach NetworkManager cut short.
    if (password.contains(QChar(u'\0')))
        return finish(BadInput, QStringLiteral("the password holds a null character"));
    // A name that begins with U+FEFF cannot be told from the same name without it among the profiles' ids, which
    // lose that character on the way here: dialling either might dial the other.
    if (entry.startsWith(QChar(0xFEFF)))
        return finish(BadInput, QStringLiteral("the connection name begins with an invisible character (U+FEFF), "
                                               "which NetworkManager's names cannot be matched with here"));
    const QDBusConnection bus = QDBusConnection::systemBus();
    if (!networkManagerRunning(bus))
        return finish(NoNetworkManager, NotRunningText);
    const QList<Profile> named = profilesNamed(bus, entry);
    if (named.isEmpty())
        return finish(NoSuchConnection, QStringLiteral("there is no connection named \"%1\"").arg(entry));
    if (named.size() > 1)
        return finish(Ambiguous, QStringLiteral("%1 connections are named \"%2\" (or the same with an invisible "
                                                "U+FEFF before it): rename all but one")
                                     .arg(named.size())
                                     .arg(entry));
    const Profile& profile = named.front();

    if (!user.isEmpty()) {
        if (const std::optional<Settings> settings = withLogin(profile, user)) {
            // As D-Bus values, whatever the login holds; in memory only, the stored profile keeps its own.
            const QDBusMessage updated = call(bus, profile.path, NMSettingsConnectionInterface, "Update2",
                                              {QVariant::fromValue(*settings), UpdateInMemory, QVariantMap()});
            if (updated.type() == QDBusMessage::ErrorMessage)
                return finish(Refused,
                              QStringLiteral("NetworkManager did not take the login: %1").arg(updated.errorMessage()));
        }
    }

    Activation activation(bus, profile, password);
    QString failure;
    if (!activation.start(failure))
        return finish(Refused, failure);
    QCoreApplication::exec();
    return activation.result();
}

} // namespace dial
