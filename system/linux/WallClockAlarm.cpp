#include "WallClockAlarm.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>

namespace os::nix {

namespace {

// Without an instant to ring at the timer still waits, so that a change of the clock ends it: a year on.
constexpr time_t NoInstantSeconds = 365L * 24 * 3600;

} // namespace

WallClockAlarm::WallClockAlarm(QString zoneFile)
    : m_zoneFile(std::move(zoneFile))
{}

WallClockAlarm::~WallClockAlarm()
{
    for (int fd : {m_timer, m_zoneWatch}) {
        if (fd >= 0)
            ::close(fd);
    }
}

bool WallClockAlarm::open()
{
    if (m_timer >= 0)
        return true;
    m_timer = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_timer < 0)
        return false;
    m_timerNotifier = new QSocketNotifier(m_timer, QSocketNotifier::Read, this);
    connect(m_timerNotifier, &QSocketNotifier::activated, this, &WallClockAlarm::timerReadable);

    // A new zone replaces the file (timedatectl renames a new link over it, ln -sf removes and makes it), which a
    // watch on the file itself would not see: its folder is watched, for that one name.
    m_zoneWatch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_zoneWatch >= 0) {
        const QByteArray folder = QFile::encodeName(QFileInfo(m_zoneFile).absolutePath());
        if (::inotify_add_watch(m_zoneWatch, folder.constData(),
                                IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CLOSE_WRITE) < 0) {
            ::close(m_zoneWatch);
            m_zoneWatch = -1;
        } else {
            m_zoneNotifier = new QSocketNotifier(m_zoneWatch, QSocketNotifier::Read, this);
            connect(m_zoneNotifier, &QSocketNotifier::activated, this, &WallClockAlarm::zoneFolderChanged);
        }
    }
    return true;
}

void WallClockAlarm::set(std::optional<qint64> at, std::function<void()> ring)
{
    m_ring = std::move(ring);
    if (!open())
        return;
    itimerspec spec{};
    if (at) {
        // An instant already past expires at once.
        spec.it_value.tv_sec = static_cast<time_t>(std::max<qint64>(*at, 1) / 1000);
        spec.it_value.tv_nsec = static_cast<long>(std::max<qint64>(*at, 1) % 1000 * 1000000);
    } else {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        spec.it_value.tv_sec = now.tv_sec + NoInstantSeconds;
    }
    ::timerfd_settime(m_timer, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr);
    m_timerNotifier->setEnabled(true);
    if (m_zoneNotifier)
        m_zoneNotifier->setEnabled(true);
}

void WallClockAlarm::cancel()
{
    m_ring = nullptr;
    if (m_timer < 0)
        return;
    const itimerspec disarmed{};
    ::timerfd_settime(m_timer, 0, &disarmed, nullptr);
    m_timerNotifier->setEnabled(false);
    if (m_zoneNotifier)
        m_zoneNotifier->setEnabled(false);
}

void WallClockAlarm::timerReadable()
{
    // Readable when it expired, or, failing with ECANCELED, when the clock was set (timerfd_create(2)).
    quint64 expirations = 0;
    const ssize_t got = ::read(m_timer, &expirations, sizeof expirations);
    if (got < 0 && errno == EAGAIN)
        return;
    rang();
}

void WallClockAlarm::zoneFolderChanged()
{
    alignas(inotify_event) char buffer[4096];
    const QByteArray zoneName = QFile::encodeName(QFileInfo(m_zoneFile).fileName());
    bool zoneChanged = false;
    for (;;) {
        const ssize_t got = ::read(m_zoneWatch, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && zoneName == event->name)
                zoneChanged = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    if (zoneChanged)
        rang();
}

void WallClockAlarm::rang()
{
    const std::function<void()> ring = std::move(m_ring);
    cancel();
    if (ring)
        ring();
}

} // namespace os::nix
