// nolvar-dial: the dialer that Nolvar starts on Linux.
//
//   nolvar-dial connect [--] ENTRY [USER]   password on standard input
//   nolvar-dial disconnect
//
// connect brings up the NetworkManager profile named ENTRY, with USER as its login for this activation only and
// the password handed to NetworkManager by a secret agent of its own, once; disconnect hangs up every dialled
// connection (VPN, PPPoE, mobile broadband, Bluetooth dial-up, ADSL) and never a local link. The outcome is one
// line on standard output ("ok", or "error: REASON") for the program that started it, and on failure the
// reason on standard error and in the system log too. Exit 0 on success.

#include "system/linux/DBusNames.h"
#include "system/linux/DialerResult.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusVirtualObject>
#include <QFile>
#include <QTimer>

#include <array>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <syslog.h>

namespace {

using Settings = QMap<QString, QVariantMap>;
using StringMap = QMap<QString, QString>;

using namespace os::dbus;

const QString AgentManagerPath = QStringLiteral("/org/freedesktop/NetworkManager/AgentManager");
const QString AgentManagerInterface = QStringLiteral("org.freedesktop.NetworkManager.AgentManager");
const QString SecretAgentPath = QStringLiteral("/org/freedesktop/NetworkManager/SecretAgent");
const QString AgentIdentifier = QStringLiteral("org.nolvar.dial");
const QString SecretAgentInterface = QStringLiteral("org.freedesktop.NetworkManager.SecretAgent");
const QString UserCanceled = QStringLiteral("org.freedesktop.NetworkManager.SecretAgent.UserCanceled");
const QString VpnPluginPath = QStringLiteral("/org/freedesktop/NetworkManager/VPN/Plugin");
const QString VpnPluginInterface = QStringLiteral("org.freedesktop.NetworkManager.VPN.Plugin");
const QString VpnConnectionInterface = QStringLiteral("org.freedesktop.NetworkManager.VPN.Connection");
const QString NoSecrets = QStringLiteral("org.freedesktop.NetworkManager.SecretAgent.NoSecrets");

// NetworkManager may take a while to list many profiles; this tool has no window to keep responsive.
constexpr int ToolCallTimeoutMs = 5000;
// How long an activation may go without progress, and how long NetworkManager has to give up once the
// password was refused, before the dialer ends it itself.
constexpr int StallTimeoutMs = 30000;
// NMSecretAgentCapabilities
constexpr uint AgentCapabilityVpnHints = 0x1;
// How long a failed activation waits for the signals that say why.
constexpr int FailureSettleMs = 500;
// NMSecretAgentGetSecretsFlags: the previous secrets failed, new ones are asked for.
constexpr uint RequestNew = 0x2;
// NMSettingsUpdate2Flags: in memory only, the stored profile stays as it is.
constexpr uint UpdateInMemory = 0x2;

// NMActiveConnectionState, NMVpnConnectionState, and the reason both give for a refused login
constexpr uint Activated = 2;
constexpr uint Deactivated = 4;
constexpr uint VpnFailed = 6;
constexpr uint VpnDisconnected = 7;
constexpr uint LoginFailed = 10;
// NMVpnPluginFailure
constexpr uint PluginLoginFailed = 0;

const QString LoginRefusedText = QStringLiteral("the login or password was refused");

enum Exit {
    Success = 0,
    Usage = 1,
    BadInput = 2,
    NoNetworkManager = 3,
    NoSuchConnection = 4,
    Refused = 6,
    LoginRefused = 7,
};

int finish(Exit code, const QString& reason = {})
{
    const QByteArray line = os::nix::dialerResultLine(reason);
    // The program that started this one may have ended: its pipe's end is gone, and that is no failure here.
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
    if (code != Success) {
        const QByteArray text = reason.toUtf8();
        std::fprintf(stderr, "nolvar-dial: %s\n", text.constData());
        syslog(LOG_ERR, "%s", text.constData());
    }
    return code;
}

QDBusMessage call(const QDBusConnection& bus, const QString& path, const QString& iface, const QString& method,
                  const QVariantList& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(NMService, path, iface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, ToolCallTimeoutMs);
}

QVariantMap properties(const QDBusConnection& bus, const QString& path, const QString& iface)
{
    const QDBusReply<QVariantMap> reply = call(bus, path, PropertiesInterface, QStringLiteral("GetAll"), {iface});
    return reply.isValid() ? reply.value() : QVariantMap();
}

bool networkManagerRunning(const QDBusConnection& bus)
{
    return bus.isConnected() && bus.interface()->isServiceRegistered(NMService).value();
}

struct Profile {
    QString path;
    Settings settings;
    QString type() const { return settings.value("connection").value("type").toString(); }
};

// Matched on the exact id: nothing in the name is read as anything else.
std::optional<Profile> findProfile(const QDBusConnection& bus, const QString& id)
{
    const QDBusReply<QList<QDBusObjectPath>> paths = call(bus, NMSettingsPath, NMSettingsInterface, "ListConnections");
    if (!paths.isValid())
        return std::nullopt;
    for (const QDBusObjectPath& path : paths.value()) {
        const QDBusReply<Settings> settings = call(bus, path.path(), NMSettingsConnectionInterface, "GetSettings");
        if (settings.isValid() && settings.value().value("connection").value("id").toString() == id)
            return Profile{path.path(), settings.value()};
    }
    return std::nullopt;
}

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
    return nullptr;
}

bool isModem(const QString& type)
{
    return type == "pppoe" || type == "gsm" || type == "cdma";
}

StringMap stringMap(const QVariant& value)
{
    return value.canConvert<QDBusArgument>() ? qdbus_cast<StringMap>(value) : value.value<StringMap>();
}

// The profile with USER as its login where its type reads one; nothing when it takes none.
std::optional<Settings> withLogin(const Profile& profile, const QString& user)
{
    const QString type = profile.type();
    Settings settings = profile.settings;
    if (isModem(type)) {
        settings[type]["username"] = user;
    } else if (type == "vpn") {
        settings["vpn"]["user-name"] = user;
        if (const VpnPlugin* plugin = vpnPlugin(profile)) {
            StringMap data = stringMap(settings["vpn"].value("data"));
            data.insert(QLatin1String(plugin->userKey), user);
            settings["vpn"]["data"] = QVariant::fromValue(data);
        }
    } else {
        return std::nullopt;
    }
    return settings;
}

// The password as the secrets of the setting NetworkManager asks for.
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

QString reasonText(uint reason)
{
    // NMActiveConnectionStateReason
    switch (reason) {
    case 2:
        return QStringLiteral("it was disconnected");
    case 3:
        return QStringLiteral("its device was disconnected");
    case 4:
        return QStringLiteral("the VPN service stopped");
    case 5:
        return QStringLiteral("its IP configuration was not valid");
    case 6:
        return QStringLiteral("connecting timed out");
    case 7:
        return QStringLiteral("the VPN service did not start in time");
    case 8:
        return QStringLiteral("the VPN service could not start");
    case 9:
        return QStringLiteral("no password was given");
    case LoginFailed:
        return LoginRefusedText;
    case 11:
        return QStringLiteral("the connection was removed");
    case 12:
        return QStringLiteral("a connection it depends on failed");
    case 13:
    case 14:
        return QStringLiteral("its device is not available");
    default:
        return QStringLiteral("NetworkManager gave no reason (%1)").arg(reason);
    }
}

// Answers NetworkManager's secret requests for one profile: the password the first time, a refusal after that.
class SecretAgent : public QDBusVirtualObject {
public:
    SecretAgent(Profile profile, QString password, std::function<void()> refused)
        : m_profile(std::move(profile))
        , m_password(std::move(password))
        , m_refused(std::move(refused))
    {}

    QString introspect(const QString&) const override
    {
        return QStringLiteral(R"(<interface name="org.freedesktop.NetworkManager.SecretAgent">
<method name="GetSecrets"><arg name="connection" type="a{sa{sv}}" direction="in"/>
<arg name="connection_path" type="o" direction="in"/><arg name="setting_name" type="s" direction="in"/>
<arg name="hints" type="as" direction="in"/><arg name="flags" type="u" direction="in"/>
<arg name="secrets" type="a{sa{sv}}" direction="out"/></method>
<method name="CancelGetSecrets"><arg name="connection_path" type="o" direction="in"/>
<arg name="setting_name" type="s" direction="in"/></method>
<method name="SaveSecrets"><arg name="connection" type="a{sa{sv}}" direction="in"/>
<arg name="connection_path" type="o" direction="in"/></method>
<method name="DeleteSecrets"><arg name="connection" type="a{sa{sv}}" direction="in"/>
<arg name="connection_path" type="o" direction="in"/></method>
</interface>)");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != SecretAgentInterface)
            return false;
        if (message.member() != QLatin1String("GetSecrets")) {
            // Nothing is kept, so there is nothing to save, delete or stop asking for.
            connection.send(message.createReply());
            return true;
        }
        const QVariantList args = message.arguments();
        const QString path = qvariant_cast<QDBusObjectPath>(args.value(1)).path();
        const QString setting = args.value(2).toString();
        const uint flags = args.value(4).toUInt();
        if (path != m_profile.path) {
            // Another profile's secrets are another agent's business.
            connection.send(message.createErrorReply(NoSecrets, QStringLiteral("not this agent's connection")));
            return true;
        }
        if (m_answered || (flags & RequestNew)) {
            // The password was tried and failed: sending it again would only repeat the same refusal.
            connection.send(message.createErrorReply(UserCanceled, QStringLiteral("the password was refused")));
            m_refused();
            return true;
        }
        m_answered = true;
        connection.send(message.createReply(QVariant::fromValue(secretsFor(m_profile, setting, m_password))));
        return true;
    }

private:
    Profile m_profile;
    QString m_password;
    std::function<void()> m_refused;
    bool m_answered = false;
};

/**
 * One activation: offers the password through its own secret agent, follows the activation's state until it
 * is up or has failed, and ends it when it stalls.
 */
class Activation : public QObject {
    Q_OBJECT
public:
    Activation(QDBusConnection bus, Profile profile, const QString& password)
        : m_bus(std::move(bus))
        , m_profile(profile)
        , m_agent(password.isEmpty() ? nullptr : std::make_unique<SecretAgent>(std::move(profile), password, [this] {
            m_loginRefused = true;
            m_stall.start();
        }))
    {
        m_stall.setSingleShot(true);
        m_stall.setInterval(StallTimeoutMs);
        connect(&m_stall, &QTimer::timeout, this, &Activation::stalled);
    }

    ~Activation() override
    {
        if (m_agent)
            m_bus.unregisterObject(SecretAgentPath);
    }

    /** Starts the activation; the event loop then runs until it ends, with the exit code in result(). */
    bool start(QString& failure)
    {
        if (m_agent) {
            // Registered from the connection that activates: NetworkManager asks the requester's own agent first.
            if (!m_bus.registerVirtualObject(SecretAgentPath, m_agent.get())) {
                failure = QStringLiteral("cannot offer the password to NetworkManager");
                return false;
            }
            // With VPN hints, NetworkManager starts a VPN interactively: a refused password then comes back to
            // this agent as a request for new secrets, which tells a refused login from a VPN that merely
            // stopped (otherwise the plugin's own failure report races with its end).
            const QDBusMessage registered =
                call(m_bus, AgentManagerPath, AgentManagerInterface, QStringLiteral("RegisterWithCapabilities"),
                     {AgentIdentifier, AgentCapabilityVpnHints});
            if (registered.type() == QDBusMessage::ErrorMessage) {
                failure = QStringLiteral("NetworkManager did not take the password: %1").arg(registered.errorMessage());
                return false;
            }
        }
        if (m_profile.type() == "vpn") {
            // NetworkManager's own state signals may give no reason for a VPN that failed; its plugin says it
            // is the login. Each activation has a plugin of its own, named after no path this tool knows, so
            // the failure of any plugin meanwhile counts (two VPNs started in the same second are rare).
            m_bus.connect(QString(), VpnPluginPath, VpnPluginInterface, QStringLiteral("Failure"), this,
                          SLOT(pluginFailed(uint)));
        }
        QDBusMessage activate = QDBusMessage::createMethodCall(NMService, NMPath, NMInterface, "ActivateConnection");
        activate << QVariant::fromValue(QDBusObjectPath(m_profile.path)) << QVariant::fromValue(QDBusObjectPath("/"))
                 << QVariant::fromValue(QDBusObjectPath("/"));
        auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(activate, ToolCallTimeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, &Activation::activationStarted);
        m_stall.start();
        return true;
    }

    int result() const { return m_result; }

private slots:
    void activationStarted(QDBusPendingCallWatcher* watcher)
    {
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        watcher->deleteLater();
        if (reply.isError()) {
            end(Refused, QStringLiteral("NetworkManager refused to connect: %1").arg(reply.error().message()));
            return;
        }
        m_active = reply.value().path();
        m_bus.connect(NMService, m_active, NMActiveInterface, QStringLiteral("StateChanged"), this,
                      SLOT(stateChanged(uint, uint)));
        // A VPN tells why it failed on its own interface; its active connection may give no reason.
        m_bus.connect(NMService, m_active, VpnConnectionInterface, QStringLiteral("VpnStateChanged"), this,
                      SLOT(vpnStateChanged(uint, uint)));
        // It may have moved on before the subscription.
        const QVariantMap now = properties(m_bus, m_active, NMActiveInterface);
        if (now.contains("State"))
            stateChanged(now.value("State").toUInt(), 0);
    }

    void stateChanged(uint state, uint reason)
    {
        m_stall.start();
        if (state == Activated)
            end(Success);
        else if (state == Deactivated)
            // Why a VPN failed may come after its end, from its plugin or its own signal: wait for it briefly.
            QTimer::singleShot(FailureSettleMs, this, [this, reason] { failed(reason); });
    }

    void pluginFailed(uint failure)
    {
        if (failure == PluginLoginFailed)
            m_loginRefused = true;
    }

    void vpnStateChanged(uint state, uint reason)
    {
        m_stall.start();
        if (state == VpnFailed || state == VpnDisconnected)
            m_vpnReason = reason;
    }

    void stalled()
    {
        if (!m_active.isEmpty())
            call(m_bus, NMPath, NMInterface, "DeactivateConnection", {QVariant::fromValue(QDBusObjectPath(m_active))});
        if (m_loginRefused)
            end(LoginRefused, LoginRefusedText);
        else
            end(Refused, QStringLiteral("connecting stalled, so it was stopped"));
    }

private:
    void failed(uint reason)
    {
        // The VPN's reasons share the active connection's numbers, and say more.
        if (m_vpnReason > 1)
            reason = m_vpnReason;
        if (m_loginRefused || reason == LoginFailed)
            end(LoginRefused, LoginRefusedText);
        else
            end(Refused, reasonText(reason));
    }

    void end(Exit code, const QString& reason = {})
    {
        if (m_result >= 0)
            return;
        m_result = finish(code, reason);
        m_stall.stop();
        if (m_agent)
            call(m_bus, AgentManagerPath, AgentManagerInterface, QStringLiteral("Unregister"));
        QCoreApplication::exit(m_result);
    }

    QDBusConnection m_bus;
    Profile m_profile;
    std::unique_ptr<SecretAgent> m_agent;
    QString m_active;
    QTimer m_stall;
    bool m_loginRefused = false;
    uint m_vpnReason = 0;
    int m_result = -1;
};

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
        return finish(NoNetworkManager, QStringLiteral("NetworkManager is not running"));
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

bool isDialled(const QDBusConnection& bus, const QVariantMap& active)
{
    const QString type = active.value("Type").toString();
    if (active.value("Vpn").toBool() || type == "vpn" || type == "wireguard" || isModem(type) || type == "adsl")
        return true;
    if (type != "bluetooth")
        return false;
    // Bluetooth dial-up networking, not a personal-area network.
    const QString profile = active.value("Connection").value<QDBusObjectPath>().path();
    const QDBusReply<Settings> settings = call(bus, profile, NMSettingsConnectionInterface, "GetSettings");
    return settings.isValid() && settings.value().value("bluetooth").value("type").toString() == "dun";
}

int hangUp()
{
    const QDBusConnection bus = QDBusConnection::systemBus();
    if (!networkManagerRunning(bus))
        return finish(NoNetworkManager, QStringLiteral("NetworkManager is not running"));
    const QVariantMap manager = properties(bus, NMPath, NMInterface);
    QStringList dialled;
    for (const QDBusObjectPath& path : qdbus_cast<QList<QDBusObjectPath>>(manager.value("ActiveConnections"))) {
        if (isDialled(bus, properties(bus, path.path(), NMActiveInterface)))
            dialled << path.path();
    }
    if (dialled.isEmpty())
        return finish(NoSuchConnection, QStringLiteral("nothing to hang up"));
    QStringList refusals;
    for (const QString& path : dialled) {
        const QDBusMessage reply =
            call(bus, NMPath, NMInterface, "DeactivateConnection", {QVariant::fromValue(QDBusObjectPath(path))});
        if (reply.type() == QDBusMessage::ErrorMessage)
            refusals << reply.errorMessage();
    }
    if (!refusals.isEmpty())
        return finish(Refused, QStringLiteral("NetworkManager did not hang up: %1").arg(refusals.join("; ")));
    return finish(Success);
}

int usage()
{
    return finish(Usage, QStringLiteral("usage: nolvar-dial connect [--] ENTRY [USER] (password on standard input) "
                                        "| nolvar-dial disconnect"));
}

} // namespace

Q_DECLARE_METATYPE(Settings)

int main(int argc, char** argv)
{
    // The reader of the result may be gone; the dialer still finishes its work.
    std::signal(SIGPIPE, SIG_IGN);
    // The arguments are read here, never by Qt.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    int qtArgc = 1;
    QCoreApplication app(qtArgc, argv);
    openlog("nolvar-dial", LOG_PID, LOG_USER);
    qDBusRegisterMetaType<Settings>();
    qDBusRegisterMetaType<StringMap>();

    const QString command = args.value(0);
    if (command == "disconnect" && args.size() == 1)
        return hangUp();
    if (command != "connect")
        return usage();
    QStringList operands = args.mid(1);
    if (operands.value(0) == "--")
        operands.removeFirst();
    if (operands.isEmpty() || operands.size() > 2)
        return usage();
    return connectEntry(operands.value(0), operands.value(1));
}

#include "main.moc"
