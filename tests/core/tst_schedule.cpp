/*
 * Checks, with Qt Test, when a local date and time counts as reached, when it falls due, what each
 * clock reading makes a schedule do, and the texts shown to the user. The test code supplies the
 * instants itself, so clock changes, zone changes and long sleeps are played without waiting for
 * them. Most rows give the time in UTC, and reading() turns it into what a clock in the row's zone
 * shows. The sequence and pending tests both go through replay(), which drives one Schedule along
 * a list of events and reports to a callback.
 */
#include "core/Schedule.h"

#include <QTest>
#include <QTimeZone>

#include <functional>
#include <optional>

using core::LocalSecond;
using core::localSecond;
using core::Schedule;

namespace {

// Supplies the skipped and the repeated hour: Berlin is one hour ahead of UTC in winter and two in
// summer, and the UTC times in the tables are worked out from that.
const QByteArray Berlin = "Europe/Berlin";
// Nine hours ahead of UTC all year, so in December a move between Berlin and Tokyo shifts the
// local clock by eight hours while no time passes.
const QByteArray Tokyo = "Asia/Tokyo";

// An instant given in UTC ("13:05:30" on `day`, or a whole "2026-03-29T01:00:00"), as a clock in `zone` reads it.
QDateTime reading(const QString& utc, QDate day, const QByteArray& zone)
{
    // Only a whole ISO date and time contains a T, so that letter tells the two forms apart. With
    // a whole one `day` goes unused, which is why some callers pass {}.
    const QDateTime instant = utc.contains(u'T') ? QDateTime::fromString(utc, Qt::ISODateWithMs)
                                                 : QDateTime(day, QTime::fromString(utc, Qt::ISODateWithMs));
    // The text carries no zone, so the parsed value counts as the machine's local time. Only its
    // date and time digits are taken over and declared to be UTC; converting the value itself
    // would shift it by the offset of the machine running the tests. 13:05:30 on 13 December 2026
    // thus reads 14:05:30 in Berlin.
    return QDateTime(instant.date(), instant.time(), QTimeZone::utc()).toTimeZone(QTimeZone(zone));
}

// Plays a table's events on a schedule set to `moment` on `day`: "A" the user sets a picker (arms the moment),
// "Z:zone" the machine's zone changes, anything else a tick at that UTC time (on `day` when given as a time of day).
// The first event is the start-up reading. After each later one `after` hears the schedule, the clock as it last
// read, and the tick's outcome (none for an event that is no tick).
using AfterEvent = std::function<void(const Schedule&, const QDateTime& now, std::optional<Schedule::Outcome>)>;
// The schedule comes into being at the first UTC reading. A "Z:" may stand before that reading and
// then picks the zone of the start-up, but an "A" must come after it, since there is nothing to
// arm earlier.
void replay(const QStringList& events, QDate day, QTime moment, const AfterEvent& after)
{
    // Made once, from the date and time digits alone: a later zone change leaves the moment as it
    // is and moves only the clock it is compared with.
    const LocalSecond set = localSecond(day, moment);
    QByteArray zone = Berlin;
    std::optional<Schedule> schedule;
    QDateTime now;
    for (const QString& event : events) {
        std::optional<Schedule::Outcome> outcome;
        if (event == u"A") {
            schedule->arm();
        } else if (event.startsWith(u"Z:")) {
            zone = event.mid(2).toLatin1();
            // The same instant on another wall clock: 13:05:10 UTC goes from 14:05:10 in Berlin to
            // 22:05:10 in Tokyo. The schedule itself hears of it at the next tick. Ahead of the
            // start-up reading there is no time to convert yet, and that reading then replaces
            // `now`.
            now = now.toTimeZone(QTimeZone(zone));
        } else if (!schedule) {
            now = reading(event, day, zone);
            schedule.emplace(now);
            continue;
        } else {
            now = reading(event, day, zone);
            outcome = schedule->tick(set, now);
        }
        // A zone change ahead of the start-up reading has no schedule to report on, so a row that
        // begins with "Z:" gets no letter for it.
        if (schedule)
            after(*schedule, now, outcome);
    }
}

char outcomeLetter(Schedule::Outcome outcome)
{
    // There is no default case, so a compiler that warns about unhandled enum values can point out
    // a new outcome. Until it gets its own letter it would show as a dot.
    switch (outcome) {
    case Schedule::Outcome::Fire:
        return 'F';
    case Schedule::Outcome::Missed:
        return 'M';
    case Schedule::Outcome::Nothing:
        break;
    }
    return '.';
}

} // namespace

// Qt Test finds the private slots by name: before a test runs, the slot with the same name plus
// `_data` fills its table, and the test then runs once per row. Rename the two together, or the
// test loses its rows.
class TestSchedule : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void localSecondDropsMilliseconds();
    void secondsSinceReached_data();
    void secondsSinceReached();
    void firstInstantShowing_data();
    void firstInstantShowing();
    void nextDueOnlyWhileArmed();
    void sequence_data();
    void sequence();
    void pending_data();
    void pending();
    void missedMessage_data();
    void missedMessage();
    void asleepMessage();
    void sleepExplainsJump_data();
    void sleepExplainsJump();
    void keepAwakeReason_data();
    void keepAwakeReason();
};

// Qt Test runs this slot before the others and skips them if it fails. A machine without data for
// these zones therefore gives one clear message instead of a failure in row after row.
void TestSchedule::initTestCase()
{
    for (const QByteArray& zone : {Berlin, Tokyo})
        QVERIFY2(QTimeZone(zone).isValid(), zone.constData());
}

void TestSchedule::localSecondDropsMilliseconds()
{
    const QDate day(2026, 12, 13);
    QCOMPARE(localSecond(day, QTime(14, 5, 30, 999)), localSecond(day, QTime(14, 5, 30)));
    // The two times are one millisecond apart and still differ by a whole second, so the fraction
    // is cut off, not rounded: 14:05:30.999 belongs to second 30.
    QCOMPARE(localSecond(day, QTime(14, 5, 31)) - localSecond(day, QTime(14, 5, 30, 999)), 1);
    // The date is part of the value, so counting runs on over midnight instead of starting again
    // at zero.
    QCOMPARE(localSecond(day.addDays(1), QTime(0, 0)) - localSecond(day, QTime(23, 59, 59)), 1);
    QCOMPARE(localSecond(QDateTime(day, QTime(8, 0, 1, 500))), localSecond(day, QTime(8, 0, 1)));
}

void TestSchedule::secondsSinceReached_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("nowUtc");
    QTest::addColumn<QDateTime>("moment"); // local date and time of day
    QTest::addColumn<qint64>("seconds");

    const QDate day(2026, 12, 13);
    // Zero means both "not reached" and "reached in this very second", so a caller cannot tell the
    // two apart by this count. This row and the next hold that down.
    QTest::newRow("not reached yet") << Berlin << "2026-12-13T13:05:29" << QDateTime(day, QTime(14, 5, 30)) << 0LL;
    QTest::newRow("reached this second") << Berlin << "2026-12-13T13:05:30" << QDateTime(day, QTime(14, 5, 30)) << 0LL;
    QTest::newRow("ten seconds ago") << Berlin << "2026-12-13T13:05:40" << QDateTime(day, QTime(14, 5, 30)) << 10LL;
    QTest::newRow("yesterday") << Berlin << "2026-12-14T13:05:30" << QDateTime(day, QTime(14, 5, 30)) << 86400LL;
    // 13:05:11 UTC reads 22:05:11 in Tokyo, which is 7 h 59 min 41 s after 14:05:30, or 28800 - 19
    // = 28781 seconds.
    QTest::newRow("another zone: 8 hours ago in Tokyo")
        << Tokyo << "2026-12-13T13:05:11" << QDateTime(day, QTime(14, 5, 30)) << 8 * 3600LL - 19;

    // 2026-10-25: 03:00 CEST goes back to 02:00 CET at 01:00 UTC; 02:30 shows at 00:30 and again at 01:30 UTC.
    const QDateTime repeated(QDate(2026, 10, 25), QTime(2, 30));
    QTest::newRow("repeated hour, first pass") << Berlin << "2026-10-25T00:40:00" << repeated << 600LL;
    // 01:40 UTC reads 02:40 for the second time. Counted from the first 02:30, at 00:30 UTC, the
    // answer would be 4200; counted from the second, at 01:30 UTC, it is 600.
    QTest::newRow("repeated hour, second pass: from the latest time it showed")
        << Berlin << "2026-10-25T01:40:00" << repeated << 600LL;
    // The clock reads 02:10 again, so the moment counts as not reached although 02:30 already
    // showed 40 minutes earlier.
    QTest::newRow("repeated hour, between the passes: shows an earlier time again")
        << Berlin << "2026-10-25T01:10:00" << repeated << 0LL;

    // 2026-03-29: 02:00 CET goes forward to 03:00 CEST at 01:00 UTC; 02:30 never shows.
    const QDateTime skipped(QDate(2026, 3, 29), QTime(2, 30));
    QTest::newRow("skipped hour, just before the gap") << Berlin << "2026-03-29T00:59:59" << skipped << 0LL;
    QTest::newRow("skipped hour, first second after it") << Berlin << "2026-03-29T01:00:00" << skipped << 0LL;
    // The clock reads 03:00:20. Subtracting the digits would give 1820 seconds, but a skipped
    // moment counts as reached when the gap ends, which was 20 seconds ago.
    QTest::newRow("skipped hour, 20 s after it") << Berlin << "2026-03-29T01:00:20" << skipped << 20LL;
    QTest::newRow("03:00 itself, right after the gap")
        << Berlin << "2026-03-29T01:00:05" << QDateTime(QDate(2026, 3, 29), QTime(3, 0)) << 5LL;
}

void TestSchedule::secondsSinceReached()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, nowUtc);
    QFETCH(QDateTime, moment);
    QFETCH(qint64, seconds);

    const QDateTime now = reading(nowUtc, {}, zone);
    QCOMPARE(core::secondsSinceReached(localSecond(moment), now), seconds);
}

void TestSchedule::firstInstantShowing_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("nowUtc");
    QTest::addColumn<QDateTime>("moment"); // local date and time of day
    QTest::addColumn<QString>("dueUtc");

    const QDate day(2026, 12, 13);
    // `now` has a fraction of 400 ms and the result has none: the due instant is the very start of
    // the second, 600 ms ahead.
    QTest::newRow("later today") << Berlin << "2026-12-13T13:05:29.400" << QDateTime(day, QTime(14, 5, 30))
                                 << "2026-12-13T13:05:30";
    // The second is already showing, so the answer is `now` with its 250 ms. The start of that
    // second would lie in the past.
    QTest::newRow("reached: at once") << Berlin << "2026-12-13T13:05:30.250" << QDateTime(day, QTime(14, 5, 30))
                                      << "2026-12-13T13:05:30.250";
    // Midnight in Berlin on 2 January is 23:00 UTC on the day before, so the UTC date differs from
    // the local one.
    QTest::newRow("next year") << Berlin << "2026-12-13T13:05:29" << QDateTime(QDate(2027, 1, 2), QTime(0, 0))
                               << "2027-01-01T23:00:00";
    QTest::newRow("in Tokyo's zone") << Tokyo << "2026-12-13T05:05:00" << QDateTime(day, QTime(14, 5, 30))
                                     << "2026-12-13T05:05:30";
    // Berlin's clocks go forward on 29 March 2026 at 02:00 to 03:00, and back on 25 October at 03:00 to 02:00.
    QTest::newRow("across the change to summer time")
        << Berlin << "2026-03-28T12:00:00" << QDateTime(QDate(2026, 3, 29), QTime(12, 0)) << "2026-03-29T10:00:00";
    // Asked when the clock reads 01:30. No instant shows 02:30 that night, so the first one
    // showing a later time is taken: 01:00 UTC, when the clock reads 03:00.
    QTest::newRow("skipped hour: when the gap ends")
        << Berlin << "2026-03-29T00:30:00" << QDateTime(QDate(2026, 3, 29), QTime(2, 30)) << "2026-03-29T01:00:00";
    QTest::newRow("repeated hour: the first time it shows")
        << Berlin << "2026-10-24T22:00:00" << QDateTime(QDate(2026, 10, 25), QTime(2, 30)) << "2026-10-25T00:30:00";
    // The clock reads 02:10 for the second time, so by its digits the moment is still ahead. This
    // agrees with secondsSinceReached(), which gives 0 in the same situation.
    QTest::newRow("repeated hour, asked during the second pass: when it shows again")
        << Berlin << "2026-10-25T01:10:00" << QDateTime(QDate(2026, 10, 25), QTime(2, 30)) << "2026-10-25T01:30:00";
}

void TestSchedule::firstInstantShowing()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, nowUtc);
    QFETCH(QDateTime, moment);
    QFETCH(QString, dueUtc);

    const QDateTime now = reading(nowUtc, {}, zone);
    const QDateTime due = core::firstInstantShowing(localSecond(moment), now);
    QCOMPARE(due.toUTC(), QDateTime::fromString(dueUtc, Qt::ISODateWithMs).toUTC());
    // Read by the same clock as `now`, so that what the caller shows of it is in the zone it was asked in.
    QCOMPARE(due.timeZone(), now.timeZone());
}

void TestSchedule::nextDueOnlyWhileArmed()
{
    const QDate day(2026, 12, 13);
    const LocalSecond moment = localSecond(day, QTime(14, 5, 30));
    const QDateTime startup = reading("13:00:00", day, Berlin);
    // A new schedule is not armed, so the first check below gets no due time although 14:05:30 in
    // Berlin is only 30 seconds ahead of the clock it passes.
    Schedule schedule(startup);
    // The start-up moment is spent: nothing is due, however far the clock goes.
    QCOMPARE(schedule.nextDue(moment, reading("13:05:00", day, Berlin)), std::nullopt);
    schedule.arm();
    QCOMPARE(schedule.nextDue(moment, reading("13:05:00", day, Berlin)), reading("13:05:30", day, Berlin));
    // The tick comes 2 ms into the second and fires. That spends the moment, so the next check
    // finds nothing due until arm() is called again.
    QCOMPARE(schedule.tick(moment, reading("13:05:30.002", day, Berlin)), Schedule::Outcome::Fire);
    QCOMPARE(schedule.nextDue(moment, reading("13:05:31", day, Berlin)), std::nullopt);
    // Set again to a moment that has passed: due at once, where the tick spends it.
    schedule.arm();
    // Half a minute past the moment. The schedule is armed again by now, so the result is this
    // very reading, not an empty one as after the fired tick above.
    const QDateTime later = reading("13:06:00", day, Berlin);
    QCOMPARE(schedule.nextDue(moment, later), later);
}

void TestSchedule::sequence_data()
{
    // What a schedule set to `moment` (local) does at each tick. `events`, in order: "A" the user sets a picker
    // (arms the moment), "Z:zone" the machine's zone changes, anything else a tick at that UTC time (on `day`
    // when given as a time of day). `outcomes` has a letter per tick: F fires, M missed and said so, . nothing.
    // The first event is the start-up reading, which is not a tick.
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QTime>("moment");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("outcomes");

    // 2026-12-13 in Berlin is UTC+1: 14:05:30 local is 13:05:30 UTC.
    const QDate day(2026, 12, 13);
    const QTime moment(14, 5, 30);
    QTest::newRow("steady ticks fire once")
        << day << moment << QStringList{"13:05:00", "A", "13:05:28", "13:05:29", "13:05:30", "13:05:31", "13:05:32"}
        << "..F..";
    QTest::newRow("two ticks in the moment's second fire once")
        << day << moment << QStringList{"13:05:00", "A", "13:05:29", "13:05:30", "13:05:30", "13:05:31"} << ".F..";
    // The first tick falls in the same second as the start-up reading. Without an "A" a schedule
    // stays silent at its moment, also when the clock is set back and passes 13:05:30 a second
    // time.
    QTest::newRow("start-up moment, never; not even when the clock steps back across it")
        << day << moment
        << QStringList{"13:05:30", "13:05:30", "13:05:31", "13:05:32", "13:05:00", "13:05:29", "13:05:30", "13:05:31"}
        << ".......";
    QTest::newRow("fired moment, clock set back before it: not again")
        << day << moment
        << QStringList{"13:05:00", "A", "13:05:29", "13:05:30", "13:05:31", "12:00:00", "13:05:29", "13:05:30"}
        << ".F....";
    // Setting the clock back does not use up an armed moment; only reaching it does.
    QTest::newRow("set but not reached, clock set back: still fires when reached")
        << day << moment << QStringList{"13:05:00", "A", "13:05:10", "12:00:00", "12:00:01", "13:05:29", "13:05:30"}
        << "....F";
    QTest::newRow("fired, then set again: fires again when reached again")
        << day << moment
        << QStringList{"13:05:00", "A", "13:05:30", "12:00:00", "A", "13:05:29", "13:05:30", "13:05:31"} << "F..F.";
    // The clock already read 13:05:40 when the moment was set, so it was never ahead. It must not
    // count as a late tick, although it is only 11 seconds past at 13:05:41.
    QTest::newRow("set to a moment already past: nothing, said nothing")
        << day << moment << QStringList{"13:05:00", "13:05:40", "A", "13:05:41", "13:05:42"} << "...";
    QTest::newRow("late tick within the minute fires once")
        << day << moment << QStringList{"13:05:00", "A", "13:05:29", "13:06:15", "13:06:16"} << ".F.";
    // Together with the next row this fixes the limit: 60 seconds late still fires, 61 seconds
    // late is missed.
    QTest::newRow("late tick exactly a minute after fires")
        << day << moment << QStringList{"13:05:00", "A", "13:05:29", "13:06:30"} << ".F";
    QTest::newRow("tick more than a minute late: missed")
        << day << moment << QStringList{"13:05:00", "A", "13:05:29", "13:06:31", "13:06:32"} << ".M.";
    QTest::newRow("30 s step over the moment fires once")
        << day << moment << QStringList{"13:05:00", "A", "13:05:10", "13:05:40", "13:05:41"} << ".F.";
    // The tick at 15:05:12 is 7182 seconds late. Reporting the miss spends the moment just as
    // firing does, so the tick at 13:05:30, after the clock is set back, stays silent.
    QTest::newRow("2 h suspend over the moment: missed once, then nothing")
        << day << moment << QStringList{"13:05:00", "A", "13:05:10", "15:05:12", "15:05:13", "13:05:30"} << ".M..";
    QTest::newRow("missed, clock set back: not again")
        << day << moment << QStringList{"13:05:00", "A", "13:05:10", "15:05:12", "13:05:29", "13:05:30"} << ".M..";
    // 23:00:00 UTC is midnight of the next day in Berlin. The moment includes its date, so this
    // tick is one second late, not almost a day early.
    QTest::newRow("23:59:59 reached across midnight by a late tick")
        << day << QTime(23, 59, 59) << QStringList{"22:59:00", "A", "22:59:58", "23:00:00"} << ".F";

    // 2026-10-25: 02:30 shows at 00:30 UTC (CEST) and again at 01:30 UTC (CET).
    const QDate back(2026, 10, 25);
    const QTime halfPastTwo(2, 30);
    // At 01:30 UTC the clock shows 02:30 again, but the first pass has already spent the moment.
    QTest::newRow("repeated hour: fires at the first pass only")
        << back << halfPastTwo
        << QStringList{"00:00:00", "A", "00:29:59", "00:30:00", "00:30:01", "01:29:59", "01:30:00", "01:30:01"}
        << ".F....";
    QTest::newRow("repeated hour, set during the second pass: fires then")
        << back << halfPastTwo << QStringList{"01:10:00", "A", "01:29:59", "01:30:00", "01:30:01"} << ".F.";
    // The start-up reading is 02:15 in the first pass, and 01:15 UTC shows 02:15 again. It was
    // never armed, so the second pass does nothing either.
    QTest::newRow("start-up in the repeated hour: never")
        << back << QTime(2, 15) << QStringList{"00:15:00", "00:15:01", "00:59:59", "01:00:00", "01:15:00", "01:15:01"}
        << ".....";

    // 2026-03-29: 01:00 UTC is 02:00 CET and at once 03:00 CEST; 02:30 local never shows.
    const QDate forward(2026, 3, 29);
    QTest::newRow("skipped hour: fires at the first tick after it")
        << forward << halfPastTwo << QStringList{"00:50:00", "A", "00:59:58", "00:59:59", "01:00:00", "01:00:01"}
        << "..F.";
    QTest::newRow("skipped hour, tick after it 20 s late: fires")
        << forward << halfPastTwo << QStringList{"00:50:00", "A", "00:59:59", "01:00:20"} << ".F";
    // The delay runs from the end of the gap, at 01:00 UTC: 120 seconds, over the limit of one
    // minute. The row before, at 20 seconds, is within it.
    QTest::newRow("skipped hour, tick after it two minutes late: missed")
        << forward << halfPastTwo << QStringList{"00:50:00", "A", "00:59:59", "01:02:00"} << ".M";

    // One second passes between the ticks, but the local clock goes from 14:05:10 to 22:05:11. The
    // moment lies almost eight hours back, so it is missed, not fired late.
    QTest::newRow("zone changes eastward past the moment: missed")
        << day << moment << QStringList{"13:05:00", "A", "13:05:10", "Z:Asia/Tokyo", "13:05:11", "13:05:12"} << ".M.";
    // Start-up is at 13:00:00 in Tokyo. After the change the clock reads 05:00:02 in Berlin, so
    // 14:05:30 comes eight hours later than it would have in Tokyo, at 13:05:30 UTC.
    QTest::newRow("zone changes westward: the moment comes later, and fires")
        << day << moment << QStringList{"Z:Asia/Tokyo", "04:00:00", "A",        "04:00:01", "Z:Europe/Berlin",
                                        "04:00:02",     "13:05:29", "13:05:30", "13:05:31"}
        << "...F.";
    // 05:05:30 UTC is 14:05:30 in Tokyo and fires. Berlin's clock shows the same digits eight
    // hours later, but the moment is spent.
    QTest::newRow("fired in Tokyo, zone changes westward: the moment comes again, not the action")
        << day << moment << QStringList{"Z:Asia/Tokyo",    "05:05:00", "A",        "05:05:30",
                                        "Z:Europe/Berlin", "05:05:31", "13:05:29", "13:05:30"}
        << "F...";
}

void TestSchedule::sequence()
{
    QFETCH(QDate, day);
    QFETCH(QTime, moment);
    QFETCH(QStringList, events);
    QFETCH(QString, outcomes);

    QString seen;
    replay(events, day, moment,
           [&seen](const Schedule& schedule, const QDateTime& now, std::optional<Schedule::Outcome> outcome) {
               // Arming and zone changes have no outcome, and `outcomes` has letters for ticks
               // only, so they must add nothing here.
               if (!outcome)
                   return;
               seen += QLatin1Char(outcomeLetter(*outcome));
               // Every tick, whatever its outcome, must be remembered as the previous one. When
               // this check fails it leaves only the lambda: replay() carries on, and the row
               // still counts as failed.
               QCOMPARE(schedule.previousTick(), now);
           });
    QCOMPARE(seen, outcomes);
}

void TestSchedule::pending_data()
{
    // The events as in sequence(); `pending` has a letter for each event after the start-up reading: P when the
    // schedule is pending once it happened (as the clock last read), - when not.
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QTime>("moment");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("pending");

    const QDate day(2026, 12, 13);
    const QTime moment(14, 5, 30); // 13:05:30 UTC in Berlin
    QTest::newRow("start-up moment: never pending")
        << day << moment << QStringList{"13:05:00", "13:05:10", "13:05:30", "13:05:31"} << "---";
    QTest::newRow("set ahead: pending until its second, then not")
        << day << moment << QStringList{"13:05:00", "A", "13:05:29", "13:05:30", "13:05:31"} << "PP--";
    QTest::newRow("set to a moment already past: not pending")
        << day << moment << QStringList{"13:05:00", "13:05:40", "A", "13:05:41"} << "---";
    QTest::newRow("pending, clock set back: still pending")
        << day << moment << QStringList{"13:05:00", "A", "13:05:10", "12:00:00", "13:05:30"} << "PPP-";
    QTest::newRow("acted on, clock set back before it: not pending again")
        << day << moment << QStringList{"13:05:00", "A", "13:05:30", "12:00:00", "13:05:29"} << "P---";
    QTest::newRow("2 h suspend over the moment: not pending after it")
        << day << moment << QStringList{"13:05:00", "A", "13:05:10", "15:05:12"} << "PP-";
    // The third letter belongs to the zone change itself: pending is already false on the Tokyo
    // clock, before any tick has reported the miss.
    QTest::newRow("zone changes eastward past the moment: not pending")
        << day << moment << QStringList{"13:05:00", "A", "13:05:10", "Z:Asia/Tokyo", "13:05:11"} << "PP--";
    // The schedule stays pending over the change, since 14:05:30 is ahead on both clocks: 13:00:00
    // in Tokyo, 05:00:00 in Berlin.
    QTest::newRow("zone changes westward: pending again until the moment comes")
        << day << moment
        << QStringList{"Z:Asia/Tokyo", "04:00:00", "A", "Z:Europe/Berlin", "04:00:02", "13:05:29", "13:05:30"}
        << "PPPP-";
    // 2026-03-29: 02:30 local never shows in Berlin; the clock goes from 01:59:59 to 03:00:00.
    QTest::newRow("in an hour the clocks skip: pending until the hour is skipped")
        << QDate(2026, 3, 29) << QTime(2, 30) << QStringList{"00:50:00", "A", "00:59:59", "01:00:00"} << "PP-";
}

void TestSchedule::pending()
{
    QFETCH(QDate, day);
    QFETCH(QTime, moment);
    QFETCH(QStringList, events);
    QFETCH(QString, pending);

    QString seen;
    const LocalSecond set = localSecond(day, moment);
    replay(events, day, moment, [&](const Schedule& schedule, const QDateTime& now, std::optional<Schedule::Outcome>) {
        // Unlike in sequence(), arming and zone changes give a letter too. For these `now` is the
        // last reading, moved to the new zone if that changed.
        seen += QLatin1Char(schedule.pending(set, now) ? 'P' : '-');
    });
    QCOMPARE(seen, pending);
}

void TestSchedule::missedMessage_data()
{
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    QTest::addColumn<QString>("message");

    const QDate day(2026, 12, 13);
    // Both ends fall on one date, so the jump is told in times only. The row after it crosses
    // midnight, and there each end carries its date.
    QTest::newRow("same day") << QDateTime(day, QTime(14, 5, 10)) << QDateTime(day, QTime(16, 5, 12))
                              << "The power-off set for 12/13/26 14:05:30 was not made: the clock jumped from 14:05:10 "
                                 "to 16:05:12.";
    QTest::newRow("over midnight: the dates say when")
        << QDateTime(day, QTime(14, 5, 10)) << QDateTime(day.addDays(1), QTime(8, 0, 0))
        << "The power-off set for 12/13/26 14:05:30 was not made: the clock jumped from 12/13/26 14:05:10 to 12/14/26 "
           "08:00:00.";
}

void TestSchedule::missedMessage()
{
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    QFETCH(QString, message);

    const core::FormatSettings formats = core::FormatSettings::fromLocale(QLocale::c());
    QCOMPARE(core::missedScheduleMessage(QStringLiteral("power-off"), QDate(2026, 12, 13), QTime(14, 5, 30), from, to,
                                         formats),
             message);
}

void TestSchedule::asleepMessage()
{
    const core::FormatSettings formats = core::FormatSettings::fromLocale(QLocale::c());
    const QDate day(2026, 12, 13);
    QCOMPARE(core::asleepScheduleMessage(QStringLiteral("connection"), day, QTime(8, 0),
                                         {QDateTime(day, QTime(1, 20, 5)), QDateTime(day, QTime(9, 12, 40))}, formats),
             "The connection set for 12/13/26 08:00:00 was not made: the PC was asleep from 01:20:05 to 09:12:40.");
    // The sleep began the evening before, so both ends are written with their dates; the sleep
    // above stays within one day and needs none.
    QCOMPARE(core::asleepScheduleMessage(QStringLiteral("power-off"), day, QTime(3, 0),
                                         {QDateTime(day.addDays(-1), QTime(23, 20)), QDateTime(day, QTime(7, 30))},
                                         formats),
             "The power-off set for 12/13/26 03:00:00 was not made: the PC was asleep from 12/12/26 23:20:00 to "
             "12/13/26 07:30:00.");
}

void TestSchedule::sleepExplainsJump_data()
{
    // Seconds after 12:00:00 on one day; -1 for a wake not heard of yet.
    QTest::addColumn<int>("sleepFrom");
    QTest::addColumn<int>("sleepTo");
    QTest::addColumn<int>("tickFrom");
    QTest::addColumn<int>("tickTo");
    QTest::addColumn<bool>("explains");

    QTest::newRow("between the ticks") << 10 << 7200 << 9 << 7201 << true;
    QTest::newRow("the wake not heard of yet") << 10 << -1 << 9 << 7201 << true;
    QTest::newRow("heard of just before the tick ahead of it") << 10 << 7200 << 10 << 7201 << true;
    // The wake is recorded one second after the tick that saw the jump, so a sleep need not end
    // before that tick to explain it.
    QTest::newRow("the wake heard of just after the tick") << 10 << 7201 << 9 << 7200 << true;
    QTest::newRow("the hidden window's first tick, seconds after the wake") << 10 << 7200 << 9 << 7212 << true;
    // The sleep was over 100 seconds before the previous tick, so it cannot be the reason for a
    // jump that came after that tick.
    QTest::newRow("an earlier sleep, before the previous tick") << 10 << 7200 << 7300 << 9000 << false;
    QTest::newRow("a sleep that begins after the jump") << 9500 << -1 << 7300 << 9000 << false;
    // The sleep lies between the two ticks but ended at 100, some 7100 seconds before the later
    // one. A wake 12 seconds before the tick, as in the hidden window's row, is still close
    // enough.
    QTest::newRow("the jump came after the wake, by far") << 10 << 100 << 9 << 7201 << false;
}

void TestSchedule::sleepExplainsJump()
{
    QFETCH(int, sleepFrom);
    QFETCH(int, sleepTo);
    QFETCH(int, tickFrom);
    QFETCH(int, tickTo);
    QFETCH(bool, explains);

    const QDateTime noon(QDate(2026, 12, 13), QTime(12, 0));
    // A null QDateTime stands for a wake not heard of yet; the table's -1 must not become a real
    // time one second before noon.
    const core::Sleep sleep{noon.addSecs(sleepFrom), sleepTo < 0 ? QDateTime() : noon.addSecs(sleepTo)};
    QCOMPARE(core::sleepExplainsJump(sleep, noon.addSecs(tickFrom), noon.addSecs(tickTo)), explains);
}

void TestSchedule::keepAwakeReason_data()
{
    QTest::addColumn<QStringList>("pending"); // "action@yyyy-MM-ddTHH:mm:ss", local
    QTest::addColumn<QString>("reason");

    QTest::newRow("nothing pending: nothing held") << QStringList{} << "";
    QTest::newRow("one") << QStringList{"power-off@2026-12-29T03:00:00"}
                         << "Power-off scheduled for 3:00:00 AM 12/29/26";
    // The connection on the 28th comes second in the list and is still the one named, so the
    // choice goes by time, not by position. The action's name gets a capital as the first word of
    // the text.
    QTest::newRow("the earliest of several, whatever their order")
        << QStringList{"power-off@2026-12-29T03:00:00", "connection@2026-12-28T20:15:09", "hang-up@2026-12-29T01:00:00"}
        << "Connection scheduled for 8:15:09 PM 12/28/26";
}

void TestSchedule::keepAwakeReason()
{
    QFETCH(QStringList, pending);
    QFETCH(QString, reason);

    std::vector<core::PendingAction> actions;
    for (const QString& item : pending) {
        const QStringList parts = item.split(u'@');
        actions.push_back({parts[0], QDateTime::fromString(parts[1], Qt::ISODate)});
    }
    // The locale is fixed because the expected texts hold AM/PM times and month-first dates; the
    // settings of the machine running the tests would change them.
    QCOMPARE(core::keepAwakeReason(actions,
                                   core::FormatSettings::fromLocale(QLocale(QLocale::English, QLocale::UnitedStates))),
             reason);
}

// Runs the tests without creating an application object, so code tested here cannot count on an
// event loop. The moc include below is needed because the Q_OBJECT class is defined in this source
// file, not in a header.
QTEST_APPLESS_MAIN(TestSchedule)
#include "tst_schedule.moc"
