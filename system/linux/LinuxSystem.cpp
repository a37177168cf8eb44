#include "LinuxSystem.h"

#include "Addresses.h"
#include "DialerResult.h"
#include "Launcher.h"
#include "LinkState.h"
#include "Logind.h"
#include "NetworkManager.h"
#include "Notifications.h"

#include "core/ConnectionKind.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QUrl>
#include <QWindow>

namespace os {

std::unique_ptr<System> createSystem()
{
    return std::make_unique<nix::LinuxSystem>(QDBusConnection::systemBus());
}

namespace nix {

namespace {

// Each flash inverts the taskbar entry's attention mark, as FlashWindow does: the mark is set on every other
// call and lapses by itself just before the next one (the flasher calls every 500 ms), so the entry blinks at
// the Windows pace without a timer of its own to clear it.
constexpr int AttentionMarkMs = 480;

// Set while asking a Wayland compositor for attention: a token that no one issued, which compositors answer
// with the attention mark instead of raising the window.
constexpr char ActivationTokenVariable[] = "XDG_ACTIVATION_TOKEN";
constexpr char AttentionToken[] = "nolvar-attention";
// Flashes between two such requests: 4 s.
constexpr int AttentionRepeatTicks = 8;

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

LinuxSystem::LinuxSystem(QDBusConnection bus, KernelFiles files, QProcessEnvironment environment,
                         QString programDirectory, std::function<QDBusConnection()> sessionBus)
    : m_bus(std::move(bus))
    , m_files(std::move(files))
    , m_environment(std::move(environment))
    , m_programDirectory(std::move(programDirectory))
    , m_sessionBus(sessionBus ? std::move(sessionBus) : [] { return QDBusConnection::sessionBus(); })
{}

LinuxSystem::~LinuxSystem() = default;

QStringList LinuxSystem::getIPs()
{
    return localIPv4Addresses();
}

std::optional<quint32> LinuxSystem::connectedState()
{
    std::optional<quint32> flags;
    if (const auto nm = queryNetworkManager(m_bus)) {
        if (nm->connected)
            flags = nm->flags;
    } else {
        flags = kernelConnectedState();
    }
    if (flags && proxyInEnvironment(m_environment))
        *flags |= core::ConnectionProxy;
    return flags;
}

void LinuxSystem::flashWindow(QWindow* window)
{
    // Platforms without a taskbar (offscreen, minimal) ignore the request themselves.
    if (!window || desktopIsGnome(m_environment))
        return;
    if (QGuiApplication::platformName().startsWith(QStringLiteral("wayland"))) {
        // A Wayland window can neither blink its mark nor clear it: it asks while the user is elsewhere, and the
        // mark stays until the user comes back. Asking again now and then is a no-op for a window that has the
        // mark, and sets it where the compositor refused an earlier request: Qt may miss a short activation (it
        // applies only the latest state the compositor sent), so a request can reach a window that is active.
        if (window->isActive()) {
            m_attentionTicks = 0;
        } else if (m_attentionTicks > 0) {
            --m_attentionTicks;
        } else {
            m_attentionTicks = AttentionRepeatTicks;
            qputenv(ActivationTokenVariable, AttentionToken);
            window->requestActivate();
            qunsetenv(ActivationTokenVariable);
        }
        return;
    }
    m_flashMarked = !m_flashMarked;
    if (m_flashMarked)
        window->alert(AttentionMarkMs);
}

QString LinuxSystem::launch(const core::DialCommand& command, QWindow*, DialFinished finished)
{
    // A bare name is one of the project's own programs, installed beside this one; never looked up on PATH.
    QString program = command.program;
    if (!program.contains(u'/')) {
        const QString dir = m_programDirectory.isEmpty() ? QCoreApplication::applicationDirPath() : m_programDirectory;
        program = QDir(dir).filePath(program);
    }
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

bool LinuxSystem::TimedShutDown(const QString& Computer, const QString& Msg, quint16 Time, bool Force, bool Reboot,
                                const ReportFailure& report)
{
    return timedShutDown(m_bus, {Computer, Msg, Time, Force, Reboot}, report);
}

// logind keeps one schedule: a new one replaces it.
bool LinuxSystem::keptPendingShutDown() const
{
    return false;
}

QString LinuxSystem::CancelShutDown()
{
    return cancelShutDown(m_bus);
}

std::optional<bool> LinuxSystem::shutDownPending()
{
    return shutDownScheduled(m_bus);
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

} // namespace nix
} // namespace os
