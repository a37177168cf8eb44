#include "WindowsSystem.h"

#include "RasDial.h"
#include "WallClockAlarm.h"
#include "Win32Layer.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QObject>
#include <QWindow>

#include <cstdio>
#include <utility>

namespace os {

std::unique_ptr<System> createSystem()
{
    return std::make_unique<win32::WindowsSystem>();
}

// Windows' heap and font system need no help at start-up.
void prepareProcess() {}

namespace win32 {

namespace {

// SW_HIDE: the shell opens the mail program with its own window.
constexpr int HideShellWindow = 0;

WindowHandle handleOf(QWindow* window)
{
    return window ? reinterpret_cast<WindowHandle>(window->winId()) : nullptr;
}

} // namespace

// Windows tells every top-level window of a sleep and a wake (WM_POWERBROADCAST); the application's native events
// carry them.
class PowerEvents final : public QAbstractNativeEventFilter {
public:
    explicit PowerEvents(SleepChange change)
        : m_change(std::move(change))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~PowerEvents() override
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "windows_generic_MSG")
            return false;
        switch (powerChange(message)) {
        case PowerChange::Suspending:
            // A shutdown pending when Windows sleeps would go ahead the moment it wakes.
            abortShutdown();
            m_change(true);
            break;
        case PowerChange::Resumed:
            m_change(false);
            break;
        case PowerChange::None:
            break;
        }
        return false;
    }

private:
    SleepChange m_change;
};

const QString WindowsSystem::DialUnderWay =
    QStringLiteral("A connection is being dialled already: wait until it is up or has failed.");

WindowsSystem::WindowsSystem()
    : m_results(std::make_shared<Results>())
    , m_receiver(std::make_unique<QObject>())
{
    m_results->receiver = m_receiver.get();
}

WindowsSystem::~WindowsSystem()
{
    releasePowerRequest(m_powerRequest);
    // A dial still under way finishes on its own; nobody hears it any more.
    const QMutexLocker lock(&m_results->mutex);
    m_results->receiver = nullptr;
}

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

void WindowsSystem::keepFlashing(QWindow* window, int rateMs)
{
    if (!window)
        return;
    // A top-level Qt window owns its taskbar entry itself. Windows blinks it on its own, and it is told again
    // whenever the user leaves the window, in case coming to it stopped the blinking.
    const auto flash = [window, rateMs] {
        flashContinuously(handleOf(window), static_cast<unsigned>(rateMs));
    };
    flash();
    QObject::connect(window, &QWindow::activeChanged, window, [window, flash] {
        if (!window->isActive())
            flash();
    });
}

void WindowsSystem::setWallClockAlarm(std::optional<qint64> at, std::function<void()> ring)
{
    if (!m_alarm)
        m_alarm = std::make_unique<WallClockAlarm>();
    m_alarm->set(at, std::move(ring));
}

void WindowsSystem::cancelWallClockAlarm()
{
    if (m_alarm)
        m_alarm->cancel();
}

// The system dials itself (RAS): no program is started, so no command line ever holds the password. Dialling
// blocks until the line is up or has failed, so it runs on a thread of its own and the clock keeps ticking.
QString WindowsSystem::launch(const core::DialCommand& command, QWindow*, DialFinished finished)
{
    const auto report = [finished = std::move(finished)](const QString& failure) {
        if (finished)
            finished(failure);
    };
    if (command.action == core::DialCommand::Action::HangUp) {
        inBackground([] { return rasHangUpAll(); }, report);
        return {};
    }
    if (m_dialling)
        return DialUnderWay;
    m_dialling = true;
    // One copy of the password, on the heap, wiped by rasDial: copies of the job never copy it.
    const auto password =
        std::make_shared<std::string>(command.standardInput.constData(), command.standardInput.size());
    inBackground([entry = command.arguments.value(0).toStdString(), user = command.arguments.value(1).toStdString(),
                  password] { return rasDial(entry, user, *password); },
                 [this, report](const QString& failure) {
                     m_dialling = false;
                     report(failure);
                 });
    return {};
}

void WindowsSystem::inBackground(std::function<std::string()> work, std::function<void(const QString&)> done)
{
    const auto started = runDetached([results = m_results, work = std::move(work), done]() {
        const QString outcome = QString::fromStdString(work());
        const QMutexLocker lock(&results->mutex);
        if (results->receiver)
            QMetaObject::invokeMethod(
                results->receiver, [done, outcome] { done(outcome); }, Qt::QueuedConnection);
    });
    if (!started)
        QMetaObject::invokeMethod(
            m_receiver.get(), [done] { done(QStringLiteral("no thread could be started")); }, Qt::QueuedConnection);
}

void WindowsSystem::openLink(const QString& link, QWindow* owner)
{
    shellExecute(handleOf(owner), {"open", link.toStdString(), {}, {}, HideShellWindow});
}

// Windows tells no shutdown's moment.
ShutDownAnswer WindowsSystem::TimedShutDown(const QString& Computer, const QString& Msg, quint16 Time, bool Force,
                                            bool Reboot, const ReportFailure& report)
{
    const ShutdownAnswer answer =
        timedShutDown(Computer.toStdString(), Msg.toStdString(), Time, Force, Reboot,
                      [&report](const std::string& message) { report(QString::fromStdString(message)); });
    // A shutdown already counting down is not a failure: it goes ahead as the user asked, at its own time.
    return {answer != ShutdownAnswer::Refused, std::nullopt, answer == ShutdownAnswer::EarlierStands};
}

QString WindowsSystem::CancelShutDown()
{
    return QString::fromStdString(abortShutdown());
}

// Windows offers no way to ask whether a shutdown is pending, nor when.
std::optional<bool> WindowsSystem::shutDownPending()
{
    return std::nullopt;
}

void WindowsSystem::keepAwake(const QString& reason)
{
    if (reason == m_awakeReason)
        return;
    m_awakeReason = reason;
    // The new request stands before the old one goes, so the PC is never left without one between them.
    PowerRequestHandle previous = std::exchange(m_powerRequest, nullptr);
    if (!reason.isEmpty()) {
        m_powerRequest = requestSystemAwake(reason.toStdString());
        if (!m_powerRequest)
            std::fprintf(stderr, "Nolvar: the PC could not be kept from sleeping until what is scheduled comes (the "
                                 "system refused the power request)\n");
    }
    releasePowerRequest(previous);
}

void WindowsSystem::watchSleep(SleepChange change)
{
    m_powerEvents = std::make_unique<PowerEvents>(std::move(change));
}

} // namespace win32
} // namespace os
