#include "Activation.h"

#include "Reasons.h"

#include <QCoreApplication>
#include <QDBusObjectPath>
#include <QDBusPendingReply>

namespace dial {

namespace {

// How long an activation may go without progress, and how long NetworkManager has to give up once the
// password was refused, before the dialer ends it itself.
constexpr int StallTimeoutMs = 30000;
// NMSecretAgentCapabilities
constexpr uint AgentCapabilityVpnHints = 0x1;
// How long a failed activation waits for the signals that say why.
constexpr int FailureSettleMs = 500;

// NMActiveConnectionState and NMVpnConnectionState
constexpr uint Activated = 2;
constexpr uint Deactivated = 4;
constexpr uint VpnFailed = 6;
constexpr uint VpnDisconnected = 7;
// NMVpnPluginFailure
constexpr uint PluginLoginFailed = 0;

const QString StoppedText = QStringLiteral("NetworkManager stopped while connecting: nothing was connected");

} // namespace

Activation::Activation(QDBusConnection bus, Profile profile, const QString& password)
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
    // NetworkManager stopped or restarted (a package upgrade) mid-dial sends no further signal for this activation.
    m_networkManagerWatcher.setConnection(m_bus);
    m_networkManagerWatcher.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    m_networkManagerWatcher.addWatchedService(NMService);
    connect(&m_networkManagerWatcher, &QDBusServiceWatcher::serviceUnregistered, this,
            &Activation::networkManagerStopped);
}

Activation::~Activation()
{
    if (m_agent)
        m_bus.unregisterObject(SecretAgentPath);
}

bool Activation::start(QString& failure)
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
    const QDBusMessage activate =
        methodCall(NMPath, NMInterface, "ActivateConnection",
                   {QVariant::fromValue(QDBusObjectPath(m_profile.path)), QVariant::fromValue(QDBusObjectPath("/")),
                    QVariant::fromValue(QDBusObjectPath("/"))});
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(activate, ToolCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &Activation::activationStarted);
    m_stall.start();
    return true;
}

void Activation::activationStarted(QDBusPendingCallWatcher* watcher)
{
    const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
    watcher->deleteLater();
    if (reply.isError()) {
        if (!networkManagerRunning(m_bus))
            networkManagerStopped();
        else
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

void Activation::stateChanged(uint state, uint reason)
{
    m_stall.start();
    if (state == Activated)
        end(Success);
    else if (state == Deactivated)
        // Why a VPN failed may come after its end, from its plugin or its own signal: wait for it briefly.
        QTimer::singleShot(FailureSettleMs, this, [this, reason] { failed(reason); });
}

void Activation::pluginFailed(uint failure)
{
    if (failure == PluginLoginFailed)
        m_loginRefused = true;
}

void Activation::vpnStateChanged(uint state, uint reason)
{
    m_stall.start();
    if (state == VpnFailed || state == VpnDisconnected)
        m_vpnReason = reason;
}

void Activation::stalled()
{
    bool cancelled = false;
    if (!m_active.isEmpty()) {
        const QDBusMessage reply =
            call(m_bus, NMPath, NMInterface, "DeactivateConnection", {QVariant::fromValue(QDBusObjectPath(m_active))});
        cancelled = reply.type() != QDBusMessage::ErrorMessage;
    }
    if (m_loginRefused) {
        end(LoginRefused, reasonText(LoginFailed));
        return;
    }
    const QString text = QStringLiteral("connecting did not finish within %1 s").arg(StallTimeoutMs / 1000);
    end(Refused, cancelled ? text + QStringLiteral("; the attempt was cancelled") : text);
}

void Activation::networkManagerStopped()
{
    end(NetworkManagerStopped, StoppedText);
}

void Activation::failed(uint reason)
{
    // The VPN's reasons share the active connection's numbers, and say more.
    if (m_vpnReason > 1)
        reason = m_vpnReason;
    if (m_loginRefused || reason == LoginFailed)
        end(LoginRefused, reasonText(LoginFailed));
    else
        end(Refused, reasonText(reason));
}

void Activation::end(Exit code, const QString& reason)
{
    if (m_result >= 0)
        return;
    m_result = finish(code, reason);
    m_stall.stop();
    if (m_agent)
        call(m_bus, AgentManagerPath, AgentManagerInterface, QStringLiteral("Unregister"));
    QCoreApplication::exit(m_result);
}

} // namespace dial
