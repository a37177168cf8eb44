#include "WindowsSystem.h"

#include "Win32Layer.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWindow>

namespace os {

std::unique_ptr<System> createSystem()
{
    return std::make_unique<win32::WindowsSystem>();
}

namespace win32 {

namespace {

// SW_HIDE: the shell opens the mail program with its own window.
constexpr int HideShellWindow = 0;

WindowHandle handleOf(QWindow* window)
{
    return window ? reinterpret_cast<WindowHandle>(window->winId()) : nullptr;
}

} // namespace

QStringList WindowsSystem::getIPs()
{
    QStringList addresses;
    for (const std::string& address : win32::getIPs())
        addresses.append(QString::fromStdString(address));
    return addresses;
}

std::optional<quint32> WindowsSystem::connectedState()
{
    return win32::connectedState();
}

void WindowsSystem::flashWindow(QWindow* window)
{
    // A top-level Qt window owns its taskbar entry itself.
    win32::flashWindow(handleOf(window));
}

QString WindowsSystem::launch(const core::DialCommand& command, QWindow* owner, DialFinished finished)
{
    const ShellRequest request{command.verb.toStdString(), command.program.toStdString(),
                               command.parameters.toStdString(), command.workingDirectory.toStdString(),
                               command.showCommand};
    const QString failure = QString::fromStdString(shellExecute(handleOf(owner), request));
    // The shell gives no way to hear rasdial.exe's outcome: a dialer that started counts as done.
    if (failure.isEmpty() && finished)
        QTimer::singleShot(0, QCoreApplication::instance(), [finished = std::move(finished)] { finished({}); });
    return failure;
}

void WindowsSystem::openLink(const QString& link, QWindow* owner)
{
    shellExecute(handleOf(owner), {"open", link.toStdString(), {}, {}, HideShellWindow});
}

bool WindowsSystem::TimedShutDown(const QString& Computer, const QString& Msg, quint16 Time, bool Force, bool Reboot,
                                  const ReportFailure& report)
{
    const ShutdownAnswer answer =
        timedShutDown(Computer.toStdString(), Msg.toStdString(), Time, Force, Reboot,
                      [&report](const std::string& message) { report(QString::fromStdString(message)); });
    // A shutdown already counting down is not a failure: it goes ahead as the user asked, at its own time.
    m_keptPending = answer == ShutdownAnswer::EarlierStands;
    return answer != ShutdownAnswer::Refused;
}

bool WindowsSystem::keptPendingShutDown() const
{
    return m_keptPending;
}

QString WindowsSystem::CancelShutDown()
{
    return QString::fromStdString(abortShutdown());
}

// Windows offers no way to ask whether a shutdown is pending.
std::optional<bool> WindowsSystem::shutDownPending()
{
    return std::nullopt;
}

} // namespace win32
} // namespace os
