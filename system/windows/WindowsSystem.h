#pragma once

#include "system/System.h"

#include <QMutex>

#include <memory>

class QObject;

namespace os::win32 {

class PowerEvents;
class WallClockAlarm;

/** The Windows services: Winsock, WinINet, the shell, the security API and the taskbar. */
class WindowsSystem final : public System {
public:
    WindowsSystem();
    ~WindowsSystem() override;

    QStringList getIPs() override;
    std::optional<quint32> connectedState() override;
    void keepFlashing(QWindow* window, int rateMs) override;
    void setWallClockAlarm(std::optional<qint64> at, std::function<void()> ring) override;
    void cancelWallClockAlarm() override;
    QString launch(const core::DialCommand& command, QWindow* owner, DialFinished finished) override;
    void openLink(const QString& link, QWindow* owner) override;
    ShutDownAnswer TimedShutDown(const QString& Computer, const QString& Msg, quint16 Time, bool Force, bool Reboot,
                                 const ReportFailure& report) override;
    QString CancelShutDown() override;
    std::optional<bool> shutDownPending() override;
    // Windows shows its own warning of a shutdown that InitiateSystemShutdownW asked for.
    void showPowerOffWarning(const QString&, const QString&, CancelPowerOff) override {}
    void closePowerOffWarning() override {}
    void keepAwake(const QString& reason) override;
    void watchSleep(SleepChange change) override;

    /** Said when Connect is pressed while a dial is still under way. */
    static const QString DialUnderWay;

private:
    /** Runs `work` off the GUI thread; `done` hears its result on the GUI thread, unless this system is gone. */
    void inBackground(std::function<std::string()> work, std::function<void(const QString&)> done);

    // Where results from the background threads land: cut off when this system goes.
    struct Results {
        QMutex mutex;
        QObject* receiver = nullptr;
    };
    std::shared_ptr<Results> m_results;
    std::unique_ptr<QObject> m_receiver;
    bool m_dialling = false;
    std::unique_ptr<WallClockAlarm> m_alarm;
    void* m_powerRequest = nullptr;
    QString m_awakeReason;
    std::unique_ptr<PowerEvents> m_powerEvents;
};

} // namespace os::win32
