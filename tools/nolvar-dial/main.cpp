// nolvar-dial: the dialer that Nolvar starts on Linux.
//
//   nolvar-dial connect [--] ENTRY [USER]   password on standard input
//   nolvar-dial disconnect
//
// connect brings up the NetworkManager profile named ENTRY, with USER as its login for this activation only and
// the password as its secret; disconnect takes down the primary connection. Exit 0 on success; otherwise a
// one-line reason on standard error and in the system log.

#include "system/linux/DBusNames.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>
#include <optional>
#include <syslog.h>

namespace {

using Settings = QMap<QString, QVariantMap>;

using namespace os::dbus;

// NetworkManager may take a while to list many profiles; this tool has no window to keep responsive.
constexpr int ToolCallTimeoutMs = 5000;
constexpr int ActivationTimeoutMs = 120000;

enum Exit {
    Success = 0,
    Usage = 1,
    BadInput = 2,
    NoNetworkManager = 3,
    NoSuchConnection = 4,
    NoNmcli = 5,
    Refused = 6,
};

int fail(Exit code, const QString& reason)
{
    const QByteArray text = reason.toUtf8();
    std::fprintf(stderr, "nolvar-dial: %s\n", text.constData());
    syslog(LOG_ERR, "%s", text.constData());
    return code;
}

QDBusMessage call(const QDBusConnection& bus, const QString& path, const QString& iface, const QString& method,
                  const QVariantList& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(NMService, path, iface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, ToolCallTimeoutMs);
}

bool networkManagerRunning(const QDBusConnection& bus)
{
    return bus.isConnected() && bus.interface()->isServiceRegistered(NMService).value();
}

struct Profile {
    QString path;
    QString uuid;
    QString type;
    QString keyManagement;
};

// Matched on the exact id, so nothing in the name is read as an nmcli keyword or option.
std::optional<Profile> findProfile(const QDBusConnection& bus, const QString& id)
{
    const QDBusReply<QList<QDBusObjectPath>> paths = call(bus, NMSettingsPath, NMSettingsInterface, "ListConnections");
    if (!paths.isValid())
        return std::nullopt;
    for (const QDBusObjectPath& path : paths.value()) {
        const QDBusReply<Settings> settings = call(bus, path.path(), NMSettingsConnectionInterface, "GetSettings");
        if (!settings.isValid())
            continue;
        const QVariantMap connection = settings.value().value("connection");
        if (connection.value("id").toString() != id)
            continue;
        return Profile{path.path(), connection.value("uuid").toString(), connection.value("type").toString(),
                       settings.value().value("802-11-wireless-security").value("key-mgmt").toString()};
    }
    return std::nullopt;
}

QString userProperty(const Profile& profile)
{
    if (profile.type == "pppoe" || profile.type == "gsm" || profile.type == "cdma")
        return profile.type + ".username";
    if (profile.type == "vpn")
        return "vpn.user-name";
    return {};
}

QString secretProperty(const Profile& profile)
{
    if (profile.type == "pppoe" || profile.type == "gsm" || profile.type == "cdma")
        return profile.type + ".password";
    if (profile.type == "vpn")
        return "vpn.secrets.password";
    if (profile.type == "802-11-wireless")
        return profile.keyManagement == "wpa-eap" ? "802-1x.password" : "802-11-wireless-security.psk";
    if (profile.type == "802-3-ethernet")
        return "802-1x.password";
    return {};
}

// One line of nmcli's passwd-file: it drops unescaped blanks at the ends of a value and reads "\" as an escape.
QByteArray passwdLine(const QString& property, const QString& secret)
{
    QByteArray value;
    for (const char c : secret.toUtf8()) {
        if (c == '\\')
            value += "\\\\";
        else if (c == ' ')
            value += "\\ ";
        else if (c == '\t')
            value += "\\t";
        else
            value += c;
    }
    return property.toUtf8() + ':' + value + '\n';
}

struct Run {
    int exitCode = -1;
    QString error;
};

Run nmcli(const QString& program, const QStringList& arguments, const QByteArray& input = {})
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start();
    if (!process.waitForStarted())
        return {-1, process.errorString()};
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(ActivationTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {-1, QStringLiteral("nmcli did not finish in time")};
    }
    const QString error = QString::fromLocal8Bit(process.readAllStandardError()).trimmed().section(u'\n', 0, 0);
    if (process.exitStatus() != QProcess::NormalExit)
        return {-1, QStringLiteral("nmcli crashed")};
    return {process.exitCode(), error};
}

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
        return fail(BadInput, QStringLiteral("empty connection name"));
    if (password.contains(u'\n') || password.contains(u'\r') || password.contains(QChar(0)))
        return fail(BadInput, QStringLiteral("the password holds a line break"));
    const QString program = QStandardPaths::findExecutable(QStringLiteral("nmcli"));
    if (program.isEmpty())
        return fail(NoNmcli, QStringLiteral("nmcli is not installed"));
    const QDBusConnection bus = QDBusConnection::systemBus();
    if (!networkManagerRunning(bus))
        return fail(NoNetworkManager, QStringLiteral("NetworkManager is not running"));
    const std::optional<Profile> profile = findProfile(bus, entry);
    if (!profile)
        return fail(NoSuchConnection, QStringLiteral("no connection profile named \"%1\"").arg(entry));

    const QString userKey = userProperty(*profile);
    if (!user.isEmpty() && !userKey.isEmpty()) {
        // In memory only: the stored profile keeps its own login.
        const Run modified =
            nmcli(program, {"connection", "modify", "--temporary", "uuid", profile->uuid, userKey, user});
        if (modified.exitCode != 0)
            return fail(Refused, QStringLiteral("cannot set the login of \"%1\": %2").arg(entry, modified.error));
    }

    QStringList up{"connection", "up", "uuid", profile->uuid};
    QByteArray secrets;
    const QString secretKey = secretProperty(*profile);
    if (!password.isEmpty() && !secretKey.isEmpty()) {
        // Through a pipe: a command line can be read by every user of the machine.
        up << "passwd-file"
           << "/dev/stdin";
        secrets = passwdLine(secretKey, password);
    }
    const Run activated = nmcli(program, up, secrets);
    if (activated.exitCode != 0)
        return fail(Refused, QStringLiteral("activation of \"%1\" refused: %2").arg(entry, activated.error));
    return Success;
}

int disconnectPrimary()
{
    const QDBusConnection bus = QDBusConnection::systemBus();
    if (!networkManagerRunning(bus))
        return fail(NoNetworkManager, QStringLiteral("NetworkManager is not running"));
    const QDBusReply<QDBusVariant> primary =
        call(bus, NMPath, PropertiesInterface, "Get", {NMService, QStringLiteral("PrimaryConnection")});
    const QString path = primary.isValid() ? primary.value().variant().value<QDBusObjectPath>().path() : QString();
    if (path.isEmpty() || path == "/")
        return fail(NoSuchConnection, QStringLiteral("no connection is up"));
    const QDBusMessage reply =
        call(bus, NMPath, NMInterface, "DeactivateConnection", {QVariant::fromValue(QDBusObjectPath(path))});
    if (reply.type() == QDBusMessage::ErrorMessage)
        return fail(Refused,
                    QStringLiteral("NetworkManager did not take the connection down: %1").arg(reply.errorMessage()));
    return Success;
}

int usage()
{
    return fail(Usage, QStringLiteral("usage: nolvar-dial connect [--] ENTRY [USER] (password on standard input) "
                                      "| nolvar-dial disconnect"));
}

} // namespace

Q_DECLARE_METATYPE(Settings)

int main(int argc, char** argv)
{
    // The arguments are read here, never by Qt.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    int qtArgc = 1;
    QCoreApplication app(qtArgc, argv);
    openlog("nolvar-dial", LOG_PID, LOG_USER);
    qDBusRegisterMetaType<Settings>();

    const QString command = args.value(0);
    if (command == "disconnect" && args.size() == 1)
        return disconnectPrimary();
    if (command != "connect")
        return usage();
    QStringList operands = args.mid(1);
    if (operands.value(0) == "--")
        operands.removeFirst();
    if (operands.isEmpty() || operands.size() > 2)
        return usage();
    return connectEntry(operands.value(0), operands.value(1));
}
