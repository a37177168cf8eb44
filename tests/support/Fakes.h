#pragma once

#include "core/Clock.h"
#include "system/System.h"

#include <QTimer>

#include <vector>

namespace testing {

/** A clock that starts at a fixed moment and moves on by `step` milliseconds at each reading. */
class FakeClock final : public core::Clock {
public:
    explicit FakeClock(QDateTime start, qint64 stepMs = 0)
        : m_next(std::move(start))
        , m_step(stepMs)
    {}
    QDateTime now() const override
    {
        ++readings;
        const QDateTime current = m_next;
        m_next = m_next.addMSecs(m_step);
        return current;
    }
    /** The next reading returns `next`. */
    void set(QDateTime next) { m_next = std::move(next); }
    mutable int readings = 0;

private:
    mutable QDateTime m_next;
    qint64 m_step;
};

/** A system with canned answers, counting what was asked of it. */
class FakeSystem final : public os::System {
public:
    QStringList getIPs() override
    {
        ++ipQueries;
        return addresses;
    }
    std::optional<quint32> connectedState() override
    {
        ++stateQueries;
        return flags;
    }
    void keepFlashing(QWindow* window, int rateMs) override { flashing.push_back({window, rateMs}); }
    void setWallClockAlarm(std::optional<qint64> at, std::function<void()> ring) override
    {
        ++alarmsSet;
        alarm = Alarm{at, std::move(ring)};
    }
    void cancelWallClockAlarm() override { alarm.reset(); }
    /** The alarm rings (the moment came, or the clock changed): it is taken down first, as the real one is. */
    void ringAlarm()
    {
        const std::function<void()> ring = alarm.value().ring;
        alarm.reset();
        ring();
    }
    void openLink(const QString& link, QWindow* owner) override
    {
        openedLinks << link;
        linkOwners.push_back(owner);
    }
    os::ShutDownAnswer TimedShutDown(const QString& Computer, const QString& Msg, quint16 Time, bool Force, bool Reboot,
                                     const os::ReportFailure& report) override
    {
        shutdowns.push_back({Computer, Msg, Time, Force, Reboot});
        for (const QString& failure : shutdownReports)
            report(failure);
        if (!shutdownAccepted)
            return {};
        return {true, pendingMoment, keepsPendingShutdown};
    }
    QString CancelShutDown() override
    {
        ++cancels;
        return cancelFailure;
    }
    std::optional<bool> shutDownPending() override { return pendingShutdown; }
    void showPowerOffWarning(const QString& summary, const QString& body, os::CancelPowerOff cancel) override
    {
        warnings << summary + u'|' + body;
        warningCancel = std::move(cancel);
        warningShows = true;
    }
    void closePowerOffWarning() override
    {
        ++warningCloses;
        warningShows = false;
        warningCancel = nullptr;
    }
    void keepAwake(const QString& reason) override { keptAwake << reason; }
    void watchSleep(os::SleepChange change) override { sleepChange = std::move(change); }
    QString launch(const core::DialCommand& command, QWindow* owner, os::DialFinished finished) override
    {
        launched.push_back(command);
        launchOwners.push_back(owner);
        if (!launchFailure.isEmpty())
            return launchFailure;
        if (dialerOutcome)
            QTimer::singleShot(0, [finished, outcome = *dialerOutcome] { finished(outcome); });
        dialers.push_back(std::move(finished));
        return {};
    }
    /** The dialer started `index`th (counting those that started) reports `failure` (empty: success). */
    void dialerEnds(std::size_t index, const QString& failure = {}) { dialers.at(index)(failure); }

    QStringList addresses;
    std::optional<quint32> flags;
    int ipQueries = 0;
    int stateQueries = 0;
    struct Flashing {
        QWindow* window;
        int rateMs;
    };
    std::vector<Flashing> flashing;
    struct Alarm {
        std::optional<qint64> at;
        std::function<void()> ring;
    };
    /** The wall-clock alarm set, until it rings or is taken down; and how many were set. */
    std::optional<Alarm> alarm;
    int alarmsSet = 0;
    QStringList openedLinks;
    std::vector<QWindow*> linkOwners;
    struct Shutdown {
        QString computer;
        QString message;
        quint16 seconds;
        bool force;
        bool reboot;
        friend bool operator==(const Shutdown&, const Shutdown&) = default;
    };
    std::vector<Shutdown> shutdowns;
    /** What TimedShutDown reports, in order, and answers. */
    QStringList shutdownReports;
    bool shutdownAccepted = true;
    /** Whether an accepted request left the pending one standing. */
    bool keepsPendingShutdown = false;
    int cancels = 0;
    /** What CancelShutDown() answers: empty for cancelled. */
    QString cancelFailure;
    std::optional<bool> pendingShutdown;
    std::optional<QDateTime> pendingMoment;
    /** The power-off warnings put up ("summary|body"), whether one shows, its cancel, and how often closed. */
    QStringList warnings;
    bool warningShows = false;
    os::CancelPowerOff warningCancel;
    int warningCloses = 0;
    /** Each reason keepAwake() was given, in order (empty: given back), and the watcher of sleep. */
    QStringList keptAwake;
    os::SleepChange sleepChange;
    std::vector<core::DialCommand> launched;
    std::vector<QWindow*> launchOwners;
    /** What launch() answers: empty for started. */
    QString launchFailure;
    /** How each started dialer reports its end. */
    std::vector<os::DialFinished> dialers;
    /** When set, every started dialer reports this by itself, from the event loop. */
    std::optional<QString> dialerOutcome;
};

} // namespace testing
