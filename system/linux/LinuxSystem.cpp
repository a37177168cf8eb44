#include "LinuxSystem.h"

#include "Addresses.h"
#include "Attention.h"
#include "DialerResult.h"
#include "KeepAwake.h"
#include "Launcher.h"
#include "LinkState.h"
#include "Logind.h"
#include "NetworkManager.h"
#include "Notifications.h"
#include "WallClockAlarm.h"

#include "core/ConnectionKind.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QUrl>
#include <QWindow>

namespace os {

std::unique_ptr<System> createSystem()
{
    return std::make_unique<nix::LinuxSystem>([] { return QDBusConnection::systemBus(); });
}

namespace nix {

QString helperProgram(const QString& name, const QString& programDirectory)
{
    // Beside the program in the build tree; once installed, in the private helper folder, found relative to the
    // program so that an installation under any prefix finds its own helper.
    const QDir directory(programDirectory);
    const QString beside = directory.filePath(name);
    if (QFile::exists(beside))
        return beside;
    return QDir::cleanPath(directory.filePath(QStringLiteral(NOLVAR_HELPER_DIRECTORY "/") + name));
}

namespace {

// GNOME has no taskbar: it shows each request for attention as a new "is ready" banner.
bool desktopIsGnome(const QProcessEnvironment& environment)
{
    const QStringList desktops = environment.value(QStringLiteral("XDG_CURRENT_DESKTOP")).split(u':');
    return desktops.contains(QStringLiteral("GNOME"), Qt::CaseInsensitive);
}

std::optional<QString> readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    return QString::fromLocal8Bit(file.readAll());
}

} // namespace

LinuxSystem::LinuxSystem(std::function<QDBusConnection()> bus, KernelFiles files, QProcessEnvironment environment,
                         QString programDirectory, std::function<QDBusConnection()> sessionBus)
    : m_busFactory(std::move(bus))
    , m_files(std::move(files))
    , m_environment(std::move(environment))
    , m_programDirectory(std::move(programDirectory))
    , m_sessionBus(sessionBus ? std::move(sessionBus) : [] { return QDBusConnection::sessionBus(); })
{}

LinuxSystem::~LinuxSystem()
{
    // A prefetch still under way reads this system: it ends first.
    if (m_prefetch.valid())
        m_prefetch.wait();
}

// Connecting to the system bus takes a round trip: done once, by whichever thread needs it first.
const QDBusConnection& LinuxSystem::bus()
{
    std::call_once(m_busConnected, [this] { m_bus = m_busFactory(); });
    return *m_bus;
}

void LinuxSystem::prefetchStatus()
{
    if (m_prefetch.valid())
        return;
    try {
        m_prefetch = std::async(std::launch::async, [this] {
            return Status{localIPv4Addresses(), findConnectedState()};
        });
    } catch (const std::system_error&) {
        // No thread to spare: the refresh asks for itself.
    }
}

std::optional<LinuxSystem::Status> LinuxSystem::takePrefetched()
{
    if (!m_prefetch.valid())
        return std::nullopt;
    return m_prefetch.get();
}

QStringList LinuxSystem::getIPs()
{
    if (auto prefetched = takePrefetched()) {
        m_prefetchedState = prefetched->state;
        return prefetched->addresses;
    }
    return localIPv4Addresses();
}

std::optional<quint32> LinuxSystem::connectedState()
{
    if (auto prefetched = takePrefetched())
        return prefetched->state;
    if (m_prefetchedState) {
        const std::optional<quint32> state = *m_prefetchedState;
        m_prefetchedState.reset();
        return state;
    }
    return findConnectedState();
}

std::optional<quint32> LinuxSystem::findConnectedState()
{
    std::optional<quint32> flags;
    if (const auto nm = queryNetworkManager(bus())) {
        if (nm->connected)
            flags = nm->flags;
    } else {
        flags = kernelConnectedState();
    }
    if (flags && proxyInEnvironment(m_environment))
        *flags |= core::ConnectionProxy;
    return flags;
}

void LinuxSystem::keepFlashing(QWindow* window, int)
{
    // Platforms without a taskbar (offscreen, minimal) ignore the request themselves.
    if (!window || desktopIsGnome(m_environment))
        return;
    // Linux desktops keep the attention mark until the user comes back to the window, and show it their own way
    // (Plasma's task manager blinks the entry): no blinking of ours, which would wake the program, and the desktop,
    // twice a second. The mark is asked for when the window is left, and again where the desktop drops it.
    const QPointer<QWindow> target(window);
    auto* keeper = new AttentionKeeper(window, [target] { askForAttention(target); });
    if (QGuiApplication::platformName() == QStringLiteral("xcb"))
        m_attentionWatches.push_back(std::make_unique<X11AttentionWatch>(window, *keeper));
}

void LinuxSystem::setWallClockAlarm(std::optional<qint64> at, std::function<void()> ring)
{
    if (!m_alarm)
        m_alarm = std::make_unique<WallClockAlarm>();
    m_alarm->set(at, std::move(ring));
}

void LinuxSystem::cancelWallClockAlarm()
{
    if (m_alarm)
        m_alarm->cancel();
}

QString LinuxSystem::launch(const core::DialCommand& command, QWindow*, DialFinished finished)
{
    // A bare name is one of the project's own programs; never looked up on PATH.
    QString program = command.program;
    if (!program.contains(u'/'))
        program = m_programDirectory.isEmpty() ? helperProgram(program, QCoreApplication::applicationDirPath())
                                               : QDir(m_programDirectory).filePath(program);
    return startDetached(program, command.arguments, command.standardInput,
                         [finished = std::move(finished)](const QByteArray& output) {
                             if (finished)
                                 finished(dialerFailure(output));
                         });
}

void LinuxSystem::openLink(const QString& link, QWindow*)
{
    // Qt hands the link to xdg-open (or the desktop portal) without waiting for the program that opens it.
    QDesktopServices::openUrl(QUrl(link));
}

// logind keeps one schedule: a new one replaces it, and logind tells its moment.
ShutDownAnswer LinuxSystem::TimedShutDown(const QString& Computer, const QString& Msg, quint16 Time, bool Force,
                                          bool Reboot, const ReportFailure& report)
{
    ShutDownAnswer answer;
    answer.accepted = timedShutDown(bus(), {Computer, Msg, Time, Force, Reboot}, report);
    if (answer.accepted)
        answer.moment = scheduledShutdownMoment(bus());
    return answer;
}

QString LinuxSystem::CancelShutDown()
{
    return cancelShutDown(bus());
}

std::optional<bool> LinuxSystem::shutDownPending()
{
    return shutDownScheduled(bus());
}

void LinuxSystem::showPowerOffWarning(const QString& summary, const QString& body, CancelPowerOff cancel)
{
    if (!m_powerOffWarning)
        m_powerOffWarning = std::make_unique<PowerOffNotification>(m_sessionBus);
    m_powerOffWarning->show(summary, body, std::move(cancel));
}

void LinuxSystem::closePowerOffWarning()
{
    if (m_powerOffWarning)
        m_powerOffWarning->close();
}

std::optional<quint32> LinuxSystem::kernelConnectedState() const
{
    const auto routes = readText(m_files.routeTable);
    const QString iface = routes ? defaultRouteInterface(*routes) : QString();
    if (iface.isEmpty())
        return std::nullopt;
    std::optional<int> arpType;
    if (const auto type = readText(m_files.netClassDir + u'/' + iface + QStringLiteral("/type"))) {
        bool ok = false;
        const int value = type->trimmed().toInt(&ok);
        if (ok)
            arpType = value;
    }
    return interfaceFlags(arpType, iface);
}

KeepAwake& LinuxSystem::keeper()
{
    if (!m_keepAwake)
        m_keepAwake = std::make_unique<KeepAwake>([this] { return bus(); }, m_sessionBus);
    return *m_keepAwake;
}

void LinuxSystem::keepAwake(const QString& reason)
{
    if (m_keepAwake || !reason.isEmpty())
        keeper().hold(reason);
}

void LinuxSystem::watchSleep(SleepChange change)
{
    keeper().watch(std::move(change));
}

} // namespace nix

} // namespace os
