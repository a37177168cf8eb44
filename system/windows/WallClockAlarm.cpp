/*
 * Turns a waitable timer and the native clock-change messages into one callback. Both paths end in
 * rang(), which uses up the function that set() stored, so whichever comes first wins.
 */
#include "WallClockAlarm.h"

#include "Win32Layer.h"

#include <QCoreApplication>
#include <QWinEventNotifier>

namespace os::win32 {

WallClockAlarm::WallClockAlarm()
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

WallClockAlarm::~WallClockAlarm()
{
    // The application object may be gone before this alarm is.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    // The notifier must stop watching the handle before it is closed.
    m_notifier.reset();
    closeWallClockTimer(m_timer);
}

bool WallClockAlarm::open()
{
    if (m_timer)
        return true;
    m_timer = createWallClockTimer();
    if (!m_timer)
        return false;
    m_notifier = std::make_unique<QWinEventNotifier>(m_timer);
    connect(m_notifier.get(), &QWinEventNotifier::activated, this, &WallClockAlarm::rang);
    return true;
}

void WallClockAlarm::set(std::optional<qint64> at, std::function<void()> ring)
{
    m_ring = std::move(ring);
    // Without a timer the clock's changes still ring, and the window's own check catches the instant.
    if (!open())
        return;
    if (at && setWallClockTimer(m_timer, *at)) {
        m_notifier->setEnabled(true);
    } else {
        // m_ring stays set here, so a clock change can still ring.
        cancelWallClockTimer(m_timer);
        m_notifier->setEnabled(false);
    }
}

void WallClockAlarm::cancel()
{
    m_ring = nullptr;
    if (m_timer) {
        cancelWallClockTimer(m_timer);
        m_notifier->setEnabled(false);
    }
}

bool WallClockAlarm::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (m_ring && eventType == "windows_generic_MSG" && isClockChange(message))
        rang();
    // False lets the message travel on to Qt.
    return false;
}

void WallClockAlarm::rang()
{
    // Moved out and disarmed before the call, so `ring` may call set() without cancel() then
    // wiping the new alarm.
    const std::function<void()> ring = std::move(m_ring);
    cancel();
    if (ring)
        ring();
}

} // namespace os::win32
