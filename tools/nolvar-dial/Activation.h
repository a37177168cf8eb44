// One activation of a profile, followed through NetworkManager's signals until it is up, has failed or stalls.
#pragma once

#include "Profiles.h"
#include "Result.h"
#include "SecretAgent.h"

#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QTimer>

#include <memory>

namespace dial {

/**
 * Offers the password through its own secret agent, follows the activation's state until it is up or has failed,
 * and ends it when it stalls.
 */
class Activation : public QObject {
    Q_OBJECT
public:
    Activation(QDBusConnection bus, Profile profile, const QString& password);
    ~Activation() override;

    /** Starts the activation; the event loop then runs until it ends, with the exit code in result(). */
    bool start(QString& failure);

    int result() const { return m_result; }

private slots:
    void activationStarted(QDBusPendingCallWatcher* watcher);
    void stateChanged(uint state, uint reason);
    void pluginFailed(uint failure);
    void vpnStateChanged(uint state, uint reason);
    void stalled();
    void networkManagerStopped();

private:
    void failed(uint reason);
    void end(Exit code, const QString& reason = {});

    QDBusConnection m_bus;
    Profile m_profile;
    std::unique_ptr<SecretAgent> m_agent;
    QString m_active;
    QTimer m_stall;
    QDBusServiceWatcher m_networkManagerWatcher;
    bool m_loginRefused = false;
    uint m_vpnReason = 0;
    int m_result = -1;
};

} // namespace dial
