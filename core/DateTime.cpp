#include "DateTime.h"

#include <cmath>

namespace core {

namespace {

constexpr qint64 MSecsPerDay = 24 * 60 * 60 * 1000;

QDate epoch()
{
    return QDate(1899, 12, 30);
}

// Splits a TDateTime into its calendar day offset and the milliseconds of that day. Before the epoch
// the integral part still names the day and the fraction, taken without its sign, the time of day.
std::pair<qint64, qint64> split(TDateTime value)
{
    double whole = 0;
    const double fraction = std::fabs(std::modf(value, &whole));
    auto days = static_cast<qint64>(whole);
    auto msecs = static_cast<qint64>(std::llround(fraction * MSecsPerDay));
    if (msecs >= MSecsPerDay) {
        msecs -= MSecsPerDay;
        ++days;
    }
    return {days, msecs};
}

} // namespace

TDateTime EncodeDateTime(QDate date, QTime time)
{
    const qint64 days = date.isValid() ? epoch().daysTo(date) : 0;
    const double fraction = time.isValid() ? static_cast<double>(time.msecsSinceStartOfDay()) / MSecsPerDay : 0.0;
    return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

TDateTime DateTimeToTDateTime(const QDateTime& value)
{
    const QDateTime local = value.toLocalTime();
    return EncodeDateTime(local.date(), local.time());
}

QDate DateOf(TDateTime value)
{
    return epoch().addDays(split(value).first);
}

QTime TimeOf(TDateTime value)
{
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(split(value).second));
}

QDateTime TDateTimeToDateTime(TDateTime value)
{
    return QDateTime(DateOf(value), TimeOf(value));
}

} // namespace core
