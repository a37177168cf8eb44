#include "Schedule.h"

#include <algorithm>

namespace core {

namespace {
constexpr qint64 SecondsPerDay = 86400;
}

LocalSecond localSecond(QDate date, QTime time)
{
    return date.toJulianDay() * SecondsPerDay + time.msecsSinceStartOfDay() / 1000;
}

LocalSecond localSecond(const QDateTime& moment)
{
    return localSecond(moment.date(), moment.time());
}

bool scheduleFires(LocalSecond moment, LocalSecond previousTick, LocalSecond thisTick)
{
    return previousTick < moment && moment <= thisTick && thisTick - moment <= LatestFiringSeconds;
}

bool Schedule::tick(LocalSecond moment, LocalSecond now)
{
    const bool fires = scheduleFires(moment, m_previousTick, now);
    m_previousTick = now;
    return fires;
}

qint64 secondsLeft(const QDateTime& deadline, const QDateTime& now)
{
    return std::max<qint64>(0, now.msecsTo(deadline) / 1000);
}

} // namespace core
