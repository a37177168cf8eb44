#include "KeepAwake.h"

#include "DBusNames.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>

#include <cstdio>
#include <utility>

namespace os::nix {

namespace {

const QString SessionManagerService = QStringLiteral("org.gnome.SessionManager");
const QString SessionManagerPath = QStringLiteral("/org/gnome/SessionManager");
const QString PowerManagementService = QStringLiteral("org.freedesktop.PowerManagement");
const QString PowerManagementPath = QStringLiteral("/org/freedesktop/PowerManagement/Inhibit");
const QString PowerManagementInterface = QStringLiteral("org.freedesktop.PowerManagement.Inhibit");
const QString LogindHolder = QStringLiteral("logind");
const QString Who = QStringLiteral("Nolvar");
// GsmInhibitorFlag: 4 is suspend. 8 (idle) would keep the screen from blanking and locking as well.
constexpr quint32 InhibitSuspend = 4;
// A session manager answers from its main loop, which may be busy a while; nothing waits for it meanwhile.
constexpr int HoldTimeoutMs = 10000;

// The errors that say no such service answers here, so the next decider is asked.
bool notServed(const QDBusError& error)
{
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
        return true;
    default:
        return error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
    }
}

void warn(const QString& what, const QString& service, const QDBusError& error)
{
    std::fprintf(stderr, "Nolvar: %s (%s: %s)\n", qPrintable(what), qPrintable(service),
                 qPrintable(error.message().isEmpty() ? error.name() : error.message()));
}

QString applicationId()
{
    const QString id = QGuiApplication::desktopFileName();
    return id.isEmpty() ? QStringLiteral("nolvar") : id;
}

QDBusMessage logindInhibit(const QString& what, const QString& why, const QString& mode)
{
    QDBusMessage message = QDBusMessage::createMethodCall(dbus::LoginService, dbus::LoginPath,
                                                          dbus::LoginManagerInterface, QStringLiteral("Inhibit"));
    message << what << Who << why << mode;
    return message;
}

} // namespace

KeepAwake::KeepAwake(std::function<QDBusConnection()> systemBus, std::function<QDBusConnection()> sessionBus,
                     QObject* parent)
    : QObject(parent)
    , m_systemBusFactory(std::move(systemBus))
    , m_sessionBusFactory(std::move(sessionBus))
{}

KeepAwake::~KeepAwake()
{
    releaseIdleHold();
}

QDBusConnection& KeepAwake::systemBus()
{
    if (!m_systemBus)
        m_systemBus = m_systemBusFactory();
    return *m_systemBus;
}

QDBusConnection& KeepAwake::sessionBus()
{
    if (!m_sessionBus)
        m_sessionBus = m_sessionBusFactory();
    return *m_sessionBus;
}

void KeepAwake::hold(const QString& reason)
{
    if (reason == m_reason)
        return;
    m_reason = reason;
    const quint64 generation = ++m_generation;
    releaseIdleHold();
    m_delay = {};
    if (reason.isEmpty())
        return;
    if (!m_watchingSleep) {
        m_watchingSleep = systemBus().connect(dbus::LoginService, dbus::LoginPath, dbus::LoginManagerInterface,
                                              QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
    }
    askIdleHold(Decider::SessionManager, generation);
    askDelay(generation);
}

void KeepAwake::askIdleHold(Decider decider, quint64 generation)
{
    QDBusMessage message;
    QDBusConnection* bus = nullptr;
    switch (decider) {
    case Decider::SessionManager:
        bus = &sessionBus();
        message = QDBusMessage::createMethodCall(SessionManagerService, SessionManagerPath, SessionManagerService,
                                                 QStringLiteral("Inhibit"));
        message << applicationId() << quint32(0) << m_reason << InhibitSuspend;
        break;
    case Decider::PowerManagement:
        bus = &sessionBus();
        message = QDBusMessage::createMethodCall(PowerManagementService, PowerManagementPath, PowerManagementInterface,
                                                 QStringLiteral("Inhibit"));
        message << Who << m_reason;
        break;
    case Decider::Logind:
        bus = &systemBus();
        message = logindInhibit(QStringLiteral("idle"), m_reason, QStringLiteral("block"));
        break;
    }
    const QString service = message.service();
    auto* watcher = new QDBusPendingCallWatcher(bus->asyncCall(message, HoldTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, decider, generation, service](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                if (call->isError()) {
                    idleHoldRefused(decider, generation, service, call->error());
                    return;
                }
                if (decider == Decider::Logind) {
                    const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *call;
                    // An answer to an older hold: dropping the descriptor gives the lock back.
                    if (generation == m_generation) {
                        m_idleLock = reply.value();
                        m_idleHolder = LogindHolder;
                    }
                    return;
                }
                const QDBusPendingReply<quint32> reply = *call;
                if (generation != m_generation) {
                    uninhibit(service, reply.value());
                    return;
                }
                m_cookie = reply.value();
                m_idleHolder = service;
            });
}

void KeepAwake::idleHoldRefused(Decider decider, quint64 generation, const QString& service, const QDBusError& error)
{
    if (generation != m_generation)
        return;
    if (notServed(error) && decider != Decider::Logind) {
        askIdleHold(decider == Decider::SessionManager ? Decider::PowerManagement : Decider::Logind, generation);
        return;
    }
    warn(QStringLiteral("the PC could not be kept from sleeping until what is scheduled comes"), service, error);
}

void KeepAwake::askDelay(quint64 generation)
{
    const QDBusMessage message = logindInhibit(QStringLiteral("sleep"), m_reason, QStringLiteral("delay"));
    auto* watcher = new QDBusPendingCallWatcher(systemBus().asyncCall(message, HoldTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, generation](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        if (generation != m_generation)
            return;
        if (call->isError()) {
            warn(QStringLiteral("no word will come before the PC sleeps, so a pending power-off stays standing"),
                 dbus::LoginService, call->error());
            return;
        }
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *call;
        m_delay = reply.value();
    });
}

void KeepAwake::uninhibit(const QString& service, quint32 cookie)
{
    QDBusMessage message = service == SessionManagerService
                               ? QDBusMessage::createMethodCall(SessionManagerService, SessionManagerPath,
                                                                SessionManagerService, QStringLiteral("Uninhibit"))
                               : QDBusMessage::createMethodCall(PowerManagementService, PowerManagementPath,
                                                                PowerManagementInterface, QStringLiteral("UnInhibit"));
    message << cookie;
    sessionBus().send(message);
}

void KeepAwake::releaseIdleHold()
{
    if (m_cookie)
        uninhibit(m_idleHolder, *std::exchange(m_cookie, std::nullopt));
    m_idleLock = {};
    m_idleHolder.clear();
}

void KeepAwake::prepareForSleep(bool sleeping)
{
    if (m_change)
        m_change(sleeping);
    if (sleeping) {
        // Acted on: the PC may sleep now.
        m_delay = {};
        return;
    }
    if (!m_reason.isEmpty())
        askDelay(m_generation);
}

} // namespace os::nix
