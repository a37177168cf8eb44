#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QWinEventNotifier;

namespace os::win32 {

/**
 * Rings at a wall-clock instant, and at once when a wall-clock moment may have moved: a waitable timer set to the
 * instant in UTC, and the system's word to every top-level window of a new system time or time zone
 * (WM_TIMECHANGE) or of a resume (WM_POWERBROADCAST), read from the application's native events. The timer is made
 * at the first alarm.
 */
class WallClockAlarm final : public QObject, public QAbstractNativeEventFilter {
public:
    WallClockAlarm();
    ~WallClockAlarm() override;

    /** Calls `ring` once, on this thread, at `at` (ms since the epoch; never when not given) or at such a change. */
    void set(std::optional<qint64> at, std::function<void()> ring);
    /** Takes the alarm down. */
    void cancel();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    bool open();
    void rang();

    void* m_timer = nullptr;
    std::unique_ptr<QWinEventNotifier> m_notifier;
    std::function<void()> m_ring;
};

} // namespace os::win32
