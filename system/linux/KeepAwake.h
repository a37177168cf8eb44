#pragma once

#include "system/System.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>

#include <functional>
#include <optional>

class QDBusError;

namespace os::nix {

/**
 * Keeps the PC from sleeping for idleness through whatever decides that sleep in this session, and hears of a sleep
 * before it comes. The desktop's own decider first: GNOME's gsd-power (and MATE's, Budgie's) heed only the session
 * manager's inhibitors (org.gnome.SessionManager.Inhibit, the suspend flag alone: the idle flag would also stop the
 * screen from blanking and locking); KDE's PowerDevil and Xfce's power manager serve
 * org.freedesktop.PowerManagement.Inhibit. With neither on the session bus, logind's own idle action is held off
 * with an "idle" lock. No "sleep" lock that blocks is taken: since systemd 257 one binds its holder too, so the
 * user's own Suspend would fail or ask for an administrator. A "sleep" delay lock, held alongside, gives the watcher
 * its word before the PC sleeps. Every lock is tied to this process: the session manager and PowerDevil drop an
 * inhibitor whose caller leaves the bus, and logind's locks are file descriptors.
 *
 * All calls are asynchronous: a service missing, refusing or hung leaves everything else as it was, with one line
 * on standard error.
 */
class KeepAwake final : public QObject {
    Q_OBJECT
public:
    /** The buses are asked for the first time something is held. */
    KeepAwake(std::function<QDBusConnection()> systemBus, std::function<QDBusConnection()> sessionBus,
              QObject* parent = nullptr);
    /** Gives back what it holds. */
    ~KeepAwake() override;

    /** Holds the PC awake for `reason`, replacing what was held; an empty reason gives it back. */
    void hold(const QString& reason);
    /** Hears of sleep and waking from now on, while something is held. */
    void watch(SleepChange change) { m_change = std::move(change); }

    /** Who holds the idle sleep off for it now: a service's bus name, "logind", or empty while none does. */
    QString idleHolder() const { return m_idleHolder; }
    /** Whether its delay lock on sleep is held. */
    bool delaysSleep() const { return m_delay.isValid(); }

private slots:
    void prepareForSleep(bool sleeping);

private:
    enum class Decider { SessionManager, PowerManagement, Logind };
    void askIdleHold(Decider decider, quint64 generation);
    void askDelay(quint64 generation);
    void idleHoldRefused(Decider decider, quint64 generation, const QString& service, const QDBusError& error);
    void releaseIdleHold();
    void uninhibit(const QString& service, quint32 cookie);
    QDBusConnection& systemBus();
    QDBusConnection& sessionBus();

    std::function<QDBusConnection()> m_systemBusFactory;
    std::function<QDBusConnection()> m_sessionBusFactory;
    std::optional<QDBusConnection> m_systemBus;
    std::optional<QDBusConnection> m_sessionBus;
    SleepChange m_change;
    QString m_reason;
    // Each hold() starts a generation; answers to an older one are given back as they come.
    quint64 m_generation = 0;
    bool m_watchingSleep = false;
    QString m_idleHolder;
    std::optional<quint32> m_cookie; // the session manager's or PowerManagement's
    QDBusUnixFileDescriptor m_idleLock;
    QDBusUnixFileDescriptor m_delay;
};

} // namespace os::nix
