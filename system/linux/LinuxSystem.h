#pragma once

#include "system/System.h"

#include <QDBusConnection>
#include <QProcessEnvironment>

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace os::nix {

class KeepAwake;
class PowerOffNotification;
class WallClockAlarm;
class X11AttentionWatch;

/** Where the kernel publishes its routes and links; tests point these at fixtures. */
struct KernelFiles {
    QString routeTable = QStringLiteral("/proc/net/route");
    QString netClassDir = QStringLiteral("/sys/class/net");
};

/**
 * The path of the project's own helper program `name` for the program in `programDirectory`: beside it where it is
 * there (the build tree), else in the installed helper folder, even when nothing is there.
 */
QString helperProgram(const QString& name, const QString& programDirectory);

/** NetworkManager on the given bus for the connection state, the kernel where NetworkManager is missing. */
class LinuxSystem final : public System {
public:
    /**
     * `bus` gives the system bus and `sessionBus` the session bus (the machine's own when not given), each asked
     * for when first needed; `programDirectory` is where the project's own programs are (empty: beside this
     * executable).
     */
    explicit LinuxSystem(std::function<QDBusConnection()> bus, KernelFiles files = {},
                         QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(),
                         QString programDirectory = {}, std::function<QDBusConnection()> sessionBus = {});
    ~LinuxSystem() override;

    void prefetchStatus() override;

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
    void showPowerOffWarning(const QString& summary, const QString& body, CancelPowerOff cancel) override;
    void closePowerOffWarning() override;
    void keepAwake(const QString& reason) override;
    void watchSleep(SleepChange change) override;

private:
    KeepAwake& keeper();

    struct Status {
        QStringList addresses;
        std::optional<quint32> state;
    };

    std::optional<quint32> kernelConnectedState() const;
    std::optional<quint32> findConnectedState();
    const QDBusConnection& bus();
    // The answers prefetchStatus() started to find, once they are needed.
    std::optional<Status> takePrefetched();

    std::function<QDBusConnection()> m_busFactory;
    std::once_flag m_busConnected;
    std::optional<QDBusConnection> m_bus;
    std::future<Status> m_prefetch;
    std::optional<std::optional<quint32>> m_prefetchedState;
    KernelFiles m_files;
    QProcessEnvironment m_environment;
    QString m_programDirectory;
    std::function<QDBusConnection()> m_sessionBus;
    std::unique_ptr<PowerOffNotification> m_powerOffWarning;
    std::vector<std::unique_ptr<X11AttentionWatch>> m_attentionWatches;
    std::unique_ptr<WallClockAlarm> m_alarm;
    std::unique_ptr<KeepAwake> m_keepAwake;
};

} // namespace os::nix
