#pragma once

#include "core/FormatSettings.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <optional>
#include <vector>

namespace core {

/** A wall-clock second of local time: the date and time of day as read, counted in seconds, milliseconds dropped. */
using LocalSecond = qint64;

LocalSecond localSecond(QDate date, QTime time);
LocalSecond localSecond(const QDateTime& moment);

/** How long after its second a late tick may still run a schedule's action. */
constexpr qint64 LatestFiringSeconds = 60;

/**
 * How many real seconds before `now` its clock (in `now`'s time zone) came to show `moment` or later: counted
 * from the latest time it showed exactly `moment`, or, for a moment the clocks skipped when going forward, from
 * the end of the skipped hour. 0 when the clock does not show `moment` yet.
 */
qint64 secondsSinceReached(LocalSecond moment, const QDateTime& now);

/**
 * The first instant after `now` at which its clock (in `now`'s time zone) shows `moment` or later: when the clock
 * comes to show it, or, for a moment the clocks skip when going forward, the end of the skipped hour. `now` itself
 * when its clock shows `moment` or later already.
 */
QDateTime firstInstantShowing(LocalSecond moment, const QDateTime& now);

/**
 * Whole seconds left from `now` until `deadline`, rounded down so a countdown never promises more time than is
 * left; 0 once the deadline is reached or passed.
 */
qint64 secondsLeft(const QDateTime& deadline, const QDateTime& now);

/** "This PC powers off at TIME (in N s)": when a pending power-off is due, for a warning that does not count. */
QString powerOffAtText(const QDateTime& deadline, const QDateTime& now, const FormatSettings& formats);

/** "This PC powers off at TIME", the moment alone, in the program's time format. */
QString powerOffMomentText(const QDateTime& deadline, const FormatSettings& formats);

/**
 * One schedule's memory between ticks. The moment its pickers name is either armed (set by the user and not yet
 * reached) or spent; only an armed moment acts, and it is spent the first time a tick reaches it, so it acts at
 * most once however the clock moves afterwards (set back, an hour repeated). Setting a picker arms it again.
 */
class Schedule {
public:
    enum class Outcome {
        Nothing,
        /** The tick reached the moment in time: run the action. */
        Fire,
        /** The clock went past the moment by more than a late tick may: the action is not run, and says so. */
        Missed,
    };

    /** The start-up moment is spent from the start. */
    explicit Schedule(const QDateTime& startup = {})
        : m_previousTick(startup)
    {}

    /** The user set the schedule's moment anew. */
    void arm() { m_armed = true; }

    /** Records a tick at `now` and says what the schedule set to `moment` does at it. */
    Outcome tick(LocalSecond moment, const QDateTime& now);

    /** The reading of the previous tick (the start-up moment before the first). */
    const QDateTime& previousTick() const { return m_previousTick; }

    /**
     * When a tick next has something to do for the schedule set to `moment`, as `now`'s clock counts: the instant
     * the moment comes when it is armed and still to come, `now` when it is armed and already reached (a tick then
     * fires it, reports it missed, or spends it); std::nullopt when it is spent.
     */
    std::optional<QDateTime> nextDue(LocalSecond moment, const QDateTime& now) const;

    /** Whether the schedule set to `moment` is still to act: armed, and `now`'s clock does not show it yet. */
    bool pending(LocalSecond moment, const QDateTime& now) const { return m_armed && localSecond(now) < moment; }

private:
    QDateTime m_previousTick;
    bool m_armed = false;
};

/** A span of wall-clock time the PC spent asleep: from just before it slept to when it woke. */
struct Sleep {
    QDateTime from;
    QDateTime to;
};

/**
 * Whether `sleep` explains a jump of the clock from the tick at `from` to the one at `to`: it began after the
 * first (give or take a second of reading) and the second came as it ended (within seconds), or before its end was
 * heard of.
 */
bool sleepExplainsJump(const Sleep& sleep, const QDateTime& from, const QDateTime& to);

/**
 * What the user is told of a missed schedule: "The ACTION set for DATE TIME was not made: the clock jumped from
 * TIME to TIME." The jump's ends carry their dates when those differ.
 */
QString missedScheduleMessage(const QString& action, QDate date, QTime time, const QDateTime& from, const QDateTime& to,
                              const FormatSettings& formats);

/**
 * What the user is told of a schedule missed because the PC was asleep over its moment: "The ACTION set for DATE
 * TIME was not made: the PC was asleep from TIME to TIME." The sleep's ends carry their dates when those differ.
 */
QString asleepScheduleMessage(const QString& action, QDate date, QTime time, const Sleep& sleep,
                              const FormatSettings& formats);

/** Something still to come that the PC should stay awake for: what it is ("power-off") and its local moment. */
struct PendingAction {
    QString action;
    QDateTime at;
};

/**
 * Why the PC is kept from sleeping, for the earliest of `pending`, as the desktop lists it: "Power-off scheduled
 * for TIME DATE". Empty when nothing is pending.
 */
QString keepAwakeReason(const std::vector<PendingAction>& pending, const FormatSettings& formats);

} // namespace core
