#include "Logind.h"

#include "DBusNames.h"

#include "system/ShutdownMessages.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDateTime>
#include <QSysInfo>

#include <limits>

namespace os::nix {

namespace {

// Long enough for a user to answer polkit's password prompt.
constexpr int AuthenticationTimeoutMs = 120000;

QDBusMessage call(const QDBusConnection& bus, const QString& interface, const QString& method,
                  const QVariantList& arguments = {}, bool interactive = false)
{
    QDBusMessage message = QDBusMessage::createMethodCall(dbus::LoginService, dbus::LoginPath, interface, method);
    message.setArguments(arguments);
    message.setInteractiveAuthorizationAllowed(interactive);
    // Timers keep ticking meanwhile: the clock and the other schedules do not stop for logind.
    return bus.call(message, QDBus::BlockWithGui, interactive ? AuthenticationTimeoutMs : dbus::CallTimeoutMs);
}

bool succeeded(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ReplyMessage;
}

// Where polkit would ask the user (logind answered "challenge"), it asks now, before the moment is worked out: the
// password may take longer to type than the 30 s of notice, and logind counts from the moment it is given, so a
// moment worked out before the prompt would leave less notice than promised, or none. polkit keeps the answer for
// this process (auth_admin_keep in logind's policy), so logind does not ask again. Whatever polkit says, the request
// is made afterwards as before, and logind gives the answer that counts.
void authorizeFirst(const QDBusConnection& bus, const QString& action)
{
    QDBusMessage message = QDBusMessage::createMethodCall(dbus::PolkitService, dbus::PolkitPath, dbus::PolkitInterface,
                                                          QStringLiteral("CheckAuthorization"));
    // (sa{sv}): this connection as the subject, as logind names it when it asks polkit.
    QDBusArgument subject;
    subject.beginStructure();
    subject << QStringLiteral("system-bus-name") << QVariantMap{{QStringLiteral("name"), bus.baseService()}};
    subject.endStructure();
    QDBusArgument details; // a{ss}, none
    details.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
    details.endMap();
    constexpr quint32 AllowUserInteraction = 1;
    message.setArguments(
        {QVariant::fromValue(subject), action, QVariant::fromValue(details), AllowUserInteraction, QString()});
    message.setInteractiveAuthorizationAllowed(true);
    bus.call(message, QDBus::BlockWithGui, AuthenticationTimeoutMs);
}

// logind serves only the machine it runs on.
bool isLocal(const QString& computer)
{
    QString name = computer;
    while (name.startsWith(u'\\'))
        name.remove(0, 1);
    return name.isEmpty() || name.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0;
}

} // namespace

bool timedShutDown(const QDBusConnection& bus, const ShutdownRequest& request, const ReportFailure& report)
{
    bool mayAsk = false;
    if (!bus.isConnected() || !succeeded(call(bus, dbus::PeerInterface, QStringLiteral("Ping")))) {
        report(QLatin1String(CannotOpenToken));
    } else {
        const QDBusMessage can = call(bus, dbus::LoginManagerInterface,
                                      request.reboot ? QStringLiteral("CanReboot") : QStringLiteral("CanPowerOff"));
        const QString answer = succeeded(can) ? can.arguments().value(0).toString() : QString();
        if (answer.isEmpty() || answer == u"na") {
            report(QLatin1String(CannotFindPrivilege));
        } else if (answer == u"no") {
            report(QLatin1String(CannotAdjustPrivileges));
        } else {
            // "challenge": logind asks the user for a password where its policy says so.
            mayAsk = answer == u"challenge";
        }
    }

    if (!isLocal(request.computer) || !bus.isConnected())
        return false;
    if (mayAsk) {
        authorizeFirst(bus, request.reboot ? QStringLiteral("org.freedesktop.login1.reboot")
                                           : QStringLiteral("org.freedesktop.login1.power-off"));
    }
    // logind ends the sessions itself when the time comes, so `force` has nothing to map to here.
    call(bus, dbus::LoginManagerInterface, QStringLiteral("SetWallMessage"), {request.message, true});
    const qint64 at = (QDateTime::currentMSecsSinceEpoch() + qint64(request.seconds) * 1000) * 1000;
    const QDBusMessage scheduled =
        call(bus, dbus::LoginManagerInterface, QStringLiteral("ScheduleShutdown"),
             {request.reboot ? QStringLiteral("reboot") : QStringLiteral("poweroff"), QVariant::fromValue(quint64(at))},
             mayAsk);
    return succeeded(scheduled);
}

QString cancelShutDown(const QDBusConnection& bus)
{
    const auto failure = [](const QString& reason) {
        return QStringLiteral("Cannot cancel the shutdown: %1.").arg(reason);
    };
    if (!bus.isConnected())
        return failure(QStringLiteral("the system bus cannot be reached"));
    // logind checks the same policy as for the request, so it may ask for a password here too. Its answer
    // (whether something was scheduled) does not matter: either way nothing is pending afterwards.
    const QDBusMessage reply =
        call(bus, dbus::LoginManagerInterface, QStringLiteral("CancelScheduledShutdown"), {}, true);
    if (succeeded(reply))
        return {};
    return failure(reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage());
}

namespace {

struct Scheduled {
    QString kind; // empty when none
    quint64 usec = 0;

    bool any() const { return !kind.isEmpty() && usec != 0; }
    // When a sleep begins, logind puts its own record of it (such as "suspend" at 0) where a scheduled shutdown
    // stood, dropping that shutdown, and keeps it after waking (systemd 252 and 257 alike).
    bool sleep() const
    {
        return kind == QLatin1String("suspend") || kind == QLatin1String("hibernate") ||
               kind == QLatin1String("hybrid-sleep") || kind == QLatin1String("suspend-then-hibernate") ||
               kind == QLatin1String("sleep");
    }
};

std::optional<Scheduled> readScheduled(const QDBusConnection& bus)
{
    if (!bus.isConnected())
        return std::nullopt;
    const QDBusMessage reply = call(bus, dbus::PropertiesInterface, QStringLiteral("Get"),
                                    {dbus::LoginManagerInterface, QStringLiteral("ScheduledShutdown")});
    if (!succeeded(reply))
        return std::nullopt;
    // (st): the kind of shutdown, empty when none, and when in microseconds.
    const QDBusArgument value =
        qvariant_cast<QDBusVariant>(reply.arguments().value(0)).variant().value<QDBusArgument>();
    if (value.currentType() != QDBusArgument::StructureType)
        return std::nullopt;
    Scheduled scheduled;
    value.beginStructure();
    value >> scheduled.kind >> scheduled.usec;
    value.endStructure();
    return scheduled;
}

} // namespace

std::optional<bool> shutDownScheduled(const QDBusConnection& bus)
{
    const std::optional<Scheduled> scheduled = readScheduled(bus);
    // A sleep's record tells nothing of a shutdown this program asked for: the caller hears of the sleep itself.
    if (!scheduled || scheduled->sleep())
        return std::nullopt;
    return scheduled->any();
}

std::optional<QDateTime> scheduledShutdownMoment(const QDBusConnection& bus)
{
    const std::optional<Scheduled> scheduled = readScheduled(bus);
    // logind says "never" with the largest value.
    if (!scheduled || !scheduled->any() || scheduled->sleep() || scheduled->usec == std::numeric_limits<quint64>::max())
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(scheduled->usec / 1000));
}

} // namespace os::nix
