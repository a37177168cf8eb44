#pragma once

#include "system/System.h"

namespace os::win32 {

/** The Windows services: Winsock, WinINet, the shell, the security API and the taskbar. */
class WindowsSystem final : public System {
public:
    QStringList getIPs() override;
    std::optional<quint32> connectedState() override;
    void flashWindow(QWindow* window) override;
    QString launch(const core::DialCommand& command, QWindow* owner, DialFinished finished) override;
    void openLink(const QString& link, QWindow* owner) override;
    bool TimedShutDown(const QString& Computer, const QString& Msg, quint16 Time, bool Force, bool Reboot,
                       const ReportFailure& report) override;
    bool keptPendingShutDown() const override;
    QString CancelShutDown() override;
    std::optional<bool> shutDownPending() override;
    // Windows shows its own warning of a shutdown that InitiateSystemShutdownW asked for.
    void showPowerOffWarning(const QString&, const QString&, CancelPowerOff) override {}
    void closePowerOffWarning() override {}

private:
    bool m_keptPending = false;
};

} // namespace os::win32
