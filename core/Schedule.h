#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace core {

/** A wall-clock second of local time: the date and time of day as read, counted in seconds, milliseconds dropped. */
using LocalSecond = qint64;

LocalSecond localSecond(QDate date, QTime time);
LocalSecond localSecond(const QDateTime& moment);

/** How long after its second a late tick may still run a schedule's action. */
constexpr qint64 LatestFiringSeconds = 60;

/**
 * Whether a schedule set to `moment` fires at a tick in second `thisTick` whose previous tick fell in
 * `previousTick`: the moment lies after the previous tick and at or before this one, at most a minute ago.
 * A moment therefore fires once, at the first tick that reaches it, and again only if the clock goes back
 * before it.
 */
bool scheduleFires(LocalSecond moment, LocalSecond previousTick, LocalSecond thisTick);

/**
 * Whole seconds left from `now` until `deadline`, rounded down so a countdown never promises more time than is
 * left; 0 once the deadline is reached or passed.
 */
qint64 secondsLeft(const QDateTime& deadline, const QDateTime& now);

/** One schedule's memory between ticks: the second of its previous tick, the start-up second at first. */
class Schedule {
public:
    explicit Schedule(LocalSecond startup)
        : m_previousTick(startup)
    {}

    /** Records a tick in second `now` and says whether the schedule set to `moment` fires at it. */
    bool tick(LocalSecond moment, LocalSecond now);

    LocalSecond previousTick() const { return m_previousTick; }

private:
    LocalSecond m_previousTick;
};

} // namespace core
