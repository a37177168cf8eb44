#include "core/Schedule.h"

#include <QTest>

using core::LocalSecond;
using core::localSecond;

namespace {

LocalSecond at(int day, int h, int m, int s)
{
    return localSecond(QDate(2026, 12, day), QTime(h, m, s));
}

} // namespace

class TestSchedule : public QObject {
    Q_OBJECT
private slots:
    void localSecondDropsMilliseconds();
    void fires_data();
    void fires();
    void sequence_data();
    void sequence();
};

void TestSchedule::localSecondDropsMilliseconds()
{
    const QDate day(2026, 12, 13);
    QCOMPARE(localSecond(day, QTime(14, 5, 30, 999)), localSecond(day, QTime(14, 5, 30)));
    QCOMPARE(localSecond(day, QTime(14, 5, 31)) - localSecond(day, QTime(14, 5, 30, 999)), 1);
    QCOMPARE(localSecond(day.addDays(1), QTime(0, 0)) - localSecond(day, QTime(23, 59, 59)), 1);
    QCOMPARE(localSecond(QDateTime(day, QTime(8, 0, 1, 500))), localSecond(day, QTime(8, 0, 1)));
}

void TestSchedule::fires_data()
{
    QTest::addColumn<LocalSecond>("moment");
    QTest::addColumn<LocalSecond>("previous");
    QTest::addColumn<LocalSecond>("current");
    QTest::addColumn<bool>("fires");

    const LocalSecond m = at(13, 14, 5, 30);
    QTest::newRow("tick in the exact second") << m << m - 1 << m << true;
    QTest::newRow("tick one second early") << m << m - 2 << m - 1 << false;
    QTest::newRow("second skipped, next tick fires") << m << m - 1 << m + 1 << true;
    QTest::newRow("late tick within the minute") << m << m - 1 << m + 45 << true;
    QTest::newRow("late tick exactly a minute after") << m << m - 1 << m + 60 << true;
    QTest::newRow("tick more than a minute late") << m << m - 1 << m + 61 << false;
    QTest::newRow("suspended across the moment for an hour") << m << m - 10 << m + 3600 << false;
    QTest::newRow("second of two ticks in one second; or the start-up second") << m << m << m << false;
    QTest::newRow("start-up second, first tick a second later") << m << m << m + 1 << false;
    QTest::newRow("past moment") << m - 120 << m - 1 << m << false;
    QTest::newRow("past moment on an earlier day") << at(12, 14, 5, 30) << m - 1 << m << false;
    QTest::newRow("moment tomorrow") << at(14, 14, 5, 30) << m - 1 << m << false;
    QTest::newRow("clock set back, tick still before the moment") << m << m + 600 << m - 300 << false;
    QTest::newRow("clock set back past the moment") << m << m + 600 << m + 30 << false;
    QTest::newRow("clock set back into the moment's second") << m << m + 600 << m << false;
    QTest::newRow("23:59:59 reached") << at(13, 23, 59, 59) << at(13, 23, 59, 58) << at(13, 23, 59, 59) << true;
    QTest::newRow("23:59:59 to 00:00:00, tick late across midnight")
        << at(13, 23, 59, 59) << at(13, 23, 59, 58) << at(14, 0, 0, 0) << true;
    QTest::newRow("midnight reached from 23:59:59") << at(14, 0, 0, 0) << at(13, 23, 59, 59) << at(14, 0, 0, 0) << true;
    QTest::newRow("midnight of the wrong day") << at(13, 0, 0, 0) << at(13, 23, 59, 59) << at(14, 0, 0, 0) << false;
}

void TestSchedule::fires()
{
    QFETCH(LocalSecond, moment);
    QFETCH(LocalSecond, previous);
    QFETCH(LocalSecond, current);
    QFETCH(bool, fires);
    QCOMPARE(core::scheduleFires(moment, previous, current), fires);
}

void TestSchedule::sequence_data()
{
    // Ticks as offsets in seconds from the schedule's moment; the schedule starts `startup` seconds from it.
    QTest::addColumn<int>("startup");
    QTest::addColumn<QList<int>>("ticks");
    QTest::addColumn<QList<int>>("firing"); // indexes of the ticks that fire

    QTest::newRow("steady ticks fire once") << -3 << QList<int>{-2, -1, 0, 1, 2} << QList<int>{2};
    QTest::newRow("two ticks in the moment's second fire once") << -3 << QList<int>{-1, 0, 0, 1} << QList<int>{1};
    QTest::newRow("late tick fires once, later ticks do not") << -3 << QList<int>{-1, 7, 8, 9} << QList<int>{1};
    QTest::newRow("started in the moment's second: never") << 0 << QList<int>{0, 0, 1, 2} << QList<int>{};
    QTest::newRow("clock set back before the moment fires again")
        << -3 << QList<int>{-1, 0, 1, 2, -5, -1, 0, 1} << QList<int>{1, 6};
    QTest::newRow("clock set back by a little after firing: no repeat")
        << -3 << QList<int>{-1, 0, 5, 2, 3, 4} << QList<int>{1};
    QTest::newRow("clock jumps forward over an hour: not run late") << -3 << QList<int>{-1, 3600, 3601} << QList<int>{};
}

void TestSchedule::sequence()
{
    QFETCH(int, startup);
    QFETCH(QList<int>, ticks);
    QFETCH(QList<int>, firing);

    const LocalSecond moment = at(13, 14, 5, 30);
    core::Schedule schedule(moment + startup);
    QList<int> fired;
    for (int i = 0; i < ticks.size(); ++i) {
        if (schedule.tick(moment, moment + ticks[i]))
            fired << i;
        QCOMPARE(schedule.previousTick(), moment + ticks[i]);
    }
    QCOMPARE(fired, firing);
}

QTEST_APPLESS_MAIN(TestSchedule)
#include "tst_schedule.moc"
