#include "Schedule.h"

#include <QTimeZone>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace core {

namespace {

constexpr qint64 SecondsPerDay = 86400;
const LocalSecond EpochLocalSecond = QDate(1970, 1, 1).toJulianDay() * SecondsPerDay;

// The instant `epochSeconds` as the clock that read `reference` shows it: same zone, or the machine's own. Moving
// `reference` keeps whatever zone, offset or local time it carries, on every Qt version.
QDateTime instantAs(const QDateTime& reference, qint64 epochSeconds)
{
    return reference.addMSecs(epochSeconds * 1000 - reference.toMSecsSinceEpoch());
}

// Where the clock that read `now` shows `moment`: the instants (epoch seconds) it shows exactly that (one for most
// moments, two in an hour the clocks repeat, none in one they skip), and the zone's lowest and highest offsets around
// it. Read as if it were UTC, the moment gives one candidate instant for each offset the zone has around it; offsets
// span 26 hours and transitions are months apart, so two days either side see both sides of any.
struct Showing {
    std::vector<qint64> instants;
    qint64 asUtc;
    int lowestOffset;
    int highestOffset;
};

Showing whereShown(LocalSecond moment, const QDateTime& now)
{
    const qint64 asUtc = moment - EpochLocalSecond;
    const int nowOffset = now.offsetFromUtc();
    std::vector<int> offsets{nowOffset};
    for (qint64 shift : {-2 * SecondsPerDay, qint64(0), 2 * SecondsPerDay})
        offsets.push_back(instantAs(now, asUtc - nowOffset + shift).offsetFromUtc());
    Showing showing{{},
                    asUtc,
                    *std::min_element(offsets.begin(), offsets.end()),
                    *std::max_element(offsets.begin(), offsets.end())};
    for (int offset : offsets) {
        const qint64 candidate = asUtc - offset;
        if (localSecond(instantAs(now, candidate)) == moment)
            showing.instants.push_back(candidate);
    }
    return showing;
}

// The local second the clock that read `now` shows at the instant `epochSeconds`.
LocalSecond shownAt(const QDateTime& now, qint64 epochSeconds)
{
    return localSecond(instantAs(now, epochSeconds));
}

// Where the clocks went forward over `moment`: the end of the skipped hour, the first instant after `before` (which
// shows an earlier time) that shows `moment` or later, no later than `after` (which does).
qint64 endOfSkippedHour(LocalSecond moment, const QDateTime& now, qint64 before, qint64 after)
{
    while (after - before > 1) {
        const qint64 middle = before + (after - before) / 2;
        (shownAt(now, middle) >= moment ? after : before) = middle;
    }
    return after;
}

QString timeText(const QDateTime& moment, bool withDate, const FormatSettings& formats)
{
    const TDateTime value = DateTimeToTDateTime(moment);
    const QString time = DateTimeToString(formats.LongTimeFormat, value, formats);
    return withDate ? DateTimeToString(formats.ShortDateFormat, value, formats) + u' ' + time : time;
}

} // namespace

LocalSecond localSecond(QDate date, QTime time)
{
    return date.toJulianDay() * SecondsPerDay + time.msecsSinceStartOfDay() / 1000;
}

LocalSecond localSecond(const QDateTime& moment)
{
    return localSecond(moment.date(), moment.time());
}

qint64 secondsSinceReached(LocalSecond moment, const QDateTime& now)
{
    if (localSecond(now) < moment)
        return 0;
    const qint64 nowSeconds = now.toSecsSinceEpoch();
    const Showing showing = whereShown(moment, now);
    std::optional<qint64> latest;
    for (qint64 instant : showing.instants) {
        if (instant <= nowSeconds)
            latest = std::max(latest.value_or(instant), instant);
    }
    if (latest)
        return nowSeconds - *latest;

    // Skipped: it counts as reached when the skipped hour ended.
    const qint64 before = showing.asUtc - showing.highestOffset;
    if (shownAt(now, before) >= moment)
        return std::max<qint64>(0, nowSeconds - before);
    qint64 after = std::min(nowSeconds, showing.asUtc - showing.lowestOffset);
    if (shownAt(now, after) < moment)
        after = nowSeconds;
    return std::max<qint64>(0, nowSeconds - endOfSkippedHour(moment, now, before, after));
}

QDateTime firstInstantShowing(LocalSecond moment, const QDateTime& now)
{
    if (localSecond(now) >= moment)
        return now;
    const qint64 nowSeconds = now.toSecsSinceEpoch();
    const Showing showing = whereShown(moment, now);
    std::optional<qint64> earliest;
    for (qint64 instant : showing.instants) {
        if (instant > nowSeconds)
            earliest = std::min(earliest.value_or(instant), instant);
    }
    if (!earliest) {
        // Skipped: the first instant after the skipped hour.
        const qint64 before = std::max(nowSeconds, showing.asUtc - showing.highestOffset);
        earliest = endOfSkippedHour(moment, now, before, std::max(before + 1, showing.asUtc - showing.lowestOffset));
    }
    return instantAs(now, *earliest);
}

std::optional<QDateTime> Schedule::nextDue(LocalSecond moment, const QDateTime& now) const
{
    if (!m_armed)
        return std::nullopt;
    return firstInstantShowing(moment, now);
}

Schedule::Outcome Schedule::tick(LocalSecond moment, const QDateTime& now)
{
    const QDateTime previous = std::exchange(m_previousTick, now);
    if (!m_armed || localSecond(now) < moment)
        return Outcome::Nothing;
    m_armed = false;
    // Set to a moment that had already passed: nothing to do, nothing to say.
    if (previous.isValid() && moment <= localSecond(previous))
        return Outcome::Nothing;
    return secondsSinceReached(moment, now) <= LatestFiringSeconds ? Outcome::Fire : Outcome::Missed;
}

qint64 secondsLeft(const QDateTime& deadline, const QDateTime& now)
{
    return std::max<qint64>(0, now.msecsTo(deadline) / 1000);
}

QString powerOffMomentText(const QDateTime& deadline, const FormatSettings& formats)
{
    return QStringLiteral("This PC powers off at %1").arg(timeText(deadline, false, formats));
}

QString powerOffAtText(const QDateTime& deadline, const QDateTime& now, const FormatSettings& formats)
{
    return powerOffMomentText(deadline, formats) + QStringLiteral(" (in %1 s)").arg(secondsLeft(deadline, now));
}

QString missedScheduleMessage(const QString& action, QDate date, QTime time, const QDateTime& from, const QDateTime& to,
                              const FormatSettings& formats)
{
    const bool withDates = from.date() != to.date();
    return QStringLiteral("The %1 set for %2 was not made: the clock jumped from %3 to %4.")
        .arg(action, timeText(QDateTime(date, time), true, formats), timeText(from, withDates, formats),
             timeText(to, withDates, formats));
}

bool sleepExplainsJump(const Sleep& sleep, const QDateTime& from, const QDateTime& to)
{
    // The sleep is heard of a moment before it starts. The first tick after waking may come before the word that
    // the PC woke, or, while the window is hidden, some seconds after it; a tick long after the wake saw another
    // jump as well.
    constexpr qint64 ReadingSlackMs = 1000;
    constexpr qint64 WakeSlackMs = 15000;
    return sleep.from.isValid() && sleep.from.msecsTo(from) <= ReadingSlackMs && sleep.from <= to &&
           (!sleep.to.isValid() || std::abs(sleep.to.msecsTo(to)) <= WakeSlackMs);
}

QString asleepScheduleMessage(const QString& action, QDate date, QTime time, const Sleep& sleep,
                              const FormatSettings& formats)
{
    const bool withDates = sleep.from.date() != sleep.to.date();
    return QStringLiteral("The %1 set for %2 was not made: the PC was asleep from %3 to %4.")
        .arg(action, timeText(QDateTime(date, time), true, formats), timeText(sleep.from, withDates, formats),
             timeText(sleep.to, withDates, formats));
}

QString keepAwakeReason(const std::vector<PendingAction>& pending, const FormatSettings& formats)
{
    const auto earliest = std::min_element(pending.begin(), pending.end(),
                                           [](const PendingAction& a, const PendingAction& b) { return a.at < b.at; });
    if (earliest == pending.end() || earliest->action.isEmpty())
        return {};
    const TDateTime value = DateTimeToTDateTime(earliest->at);
    return QStringLiteral("%1%2 scheduled for %3 %4")
        .arg(earliest->action.first(1).toUpper(), earliest->action.mid(1),
             DateTimeToString(formats.LongTimeFormat, value, formats),
             DateTimeToString(formats.ShortDateFormat, value, formats));
}

} // namespace core
