#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QSocketNotifier;

namespace os::nix {

/**
 * Rings at a wall-clock instant, and at once when a wall-clock moment may have moved: a timerfd on CLOCK_REALTIME
 * armed at the instant with TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET (the kernel ends it when the clock is set,
 * and it expires on resume when its instant passed during a suspend), and the folder of the zone file watched for a
 * new time zone. Its descriptors are made at the first alarm.
 */
class WallClockAlarm final : public QObject {
public:
    /** `zoneFile` is the file that says the local time zone; tests point it elsewhere. */
    explicit WallClockAlarm(QString zoneFile = QStringLiteral("/etc/localtime"));
    ~WallClockAlarm() override;

    /** Calls `ring` once, on this thread, at `at` (ms since the epoch; never when not given) or at such a change. */
    void set(std::optional<qint64> at, std::function<void()> ring);
    /** Takes the alarm down. */
    void cancel();

private:
    bool open();
    void timerReadable();
    void zoneFolderChanged();
    void rang();

    QString m_zoneFile;
    int m_timer = -1;
    int m_zoneWatch = -1;
    QSocketNotifier* m_timerNotifier = nullptr;
    QSocketNotifier* m_zoneNotifier = nullptr;
    std::function<void()> m_ring;
};

} // namespace os::nix
