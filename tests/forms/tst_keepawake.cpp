/*
 * Checks when the main window asks the system to keep the PC awake, which schedule it names as the
 * reason, and what it does when the PC sleeps all the same. The fake system lists the requests in
 * `keptAwake`, where a text is a reason to stay awake and an empty string gives the hold back.
 * Most tests compare the whole list, so a surplus request fails as surely as a lacking one. Time
 * passes only when a test sets the clock, and a sleep is played by calling `sleepChange` with true
 * and the wake with false. The expected times count from `Start`, 14:05:07.
 */
#include "Program.h"

#include "forms/PowerOffNotice.h"

#include <QTest>

using testing::FakeClock;
using testing::FakeSystem;
using testing::Messages;
using testing::Program;
using testing::Start;

namespace {

// Sets a schedule's pickers the way a user does.
void schedule(forms::TDateTimePicker* timePicker, forms::TDateTimePicker* datePicker, const QDateTime& moment)
{
    // The pickers change one after the other, so the window can see a half-set moment in between.
    // The lists compared below hold one entry for the pair: the first step must not leave a reason
    // of its own.
    timePicker->setTimePart(moment.time());
    datePicker->setDatePart(moment.date());
}

void tickAt(Program& p, forms::TTimer* timer, const QDateTime& now)
{
    // The clock moves first, because the handler reads the time from it. Emitting the signal,
    // rather than calling the handler, also covers the connection between timer and form.
    p.clock.set(now);
    emit timer->OnTimer();
}

bool noticeShows(const TForm1& form)
{
    return form.PowerOffNotice && form.PowerOffNotice->isVisible();
}

} // namespace

class TestKeepAwake : public QObject {
    Q_OBJECT
private slots:
    void nothingPendingHoldsNothing();
    void heldUntilTheMomentIsActedOn_data();
    void heldUntilTheMomentIsActedOn();
    void pickerMovedToThePastGivesItBack();
    void theEarliestIsNamed();
    void clockSetBackBeforeAnActedMomentHoldsNothing();
    void cancelledPowerOffGivesItBack();
    void closingGivesItBack();

    // A sleep that comes all the same.
    void powerOffPendingAtASleepIsAskedAgainOnWaking();
    void powerOffSleptThroughIsReportedOnce();
    void wakeOfASleepNotHeardOfAsksNothing();
    void scheduleSleptThroughSaysThePCWasAsleep_data();
    void scheduleSleptThroughSaysThePCWasAsleep();
};

void TestKeepAwake::nothingPendingHoldsNothing()
{
    Program p;
    for (int second = 1; second < 5; ++second) {
        p.clock.set(Start.addSecs(second));
        p.form.Timer1Timer();
        p.form.Timer3Timer();
        p.form.Timer5Timer();
    }
    QCOMPARE(p.system.keptAwake, QStringList());
    // The window listens for sleeps from the start, with nothing scheduled yet. The sleep tests
    // below call this callback directly.
    QVERIFY(p.system.sleepChange);
}

void TestKeepAwake::heldUntilTheMomentIsActedOn_data()
{
    QTest::addColumn<QString>("timePicker");
    QTest::addColumn<QString>("datePicker");
    QTest::addColumn<QString>("timer");
    QTest::addColumn<QStringList>("reasons");

    // The moment is 23 s after 14:05:07, hence 2:05:30 PM. The empty string is the hold given back
    // once the schedule has fired.
    QTest::newRow("hang-up") << "DateTimePicker1"
                             << "DateTimePicker2"
                             << "Timer1" << QStringList{"Hang-up scheduled for 2:05:30 PM 12/13/26", ""};
    QTest::newRow("connection") << "DateTimePicker3"
                                << "DateTimePicker4"
                                << "Timer3" << QStringList{"Connection scheduled for 2:05:30 PM 12/13/26", ""};
    // Acted on, the power-off is pending in its notice for 30 s more: the PC is still kept awake for it.
    QTest::newRow("power-off") << "DateTimePicker5"
                               << "DateTimePicker6"
                               << "Timer5"
                               << QStringList{"Power-off scheduled for 2:05:30 PM 12/13/26",
                                              "Power-off scheduled for 2:06:00 PM 12/13/26"};
}

void TestKeepAwake::heldUntilTheMomentIsActedOn()
{
    QFETCH(QString, timePicker);
    QFETCH(QString, datePicker);
    QFETCH(QString, timer);
    QFETCH(QStringList, reasons);

    Program p;
    const Messages messages;
    auto* t = p.form.findChild<forms::TTimer*>(timer);
    schedule(p.form.findChild<forms::TDateTimePicker*>(timePicker),
             p.form.findChild<forms::TDateTimePicker*>(datePicker), Start.addSecs(23));
    // Setting the pickers is enough to hold the PC awake; no tick has happened yet.
    QCOMPARE(p.system.keptAwake, reasons.mid(0, 1));
    // The ticks before the moment ask nothing of the system.
    for (int second = 1; second < 23; ++second)
        tickAt(p, t, Start.addSecs(second));
    QCOMPARE(p.system.keptAwake, reasons.mid(0, 1));
    tickAt(p, t, Start.addSecs(23));
    // One tick past the moment: a schedule acted on at 14:05:30 must not be taken up again at
    // 14:05:31.
    tickAt(p, t, Start.addSecs(24));
    QCOMPARE(p.system.keptAwake, reasons);
}

// The moment moves from 14:15:07 to 14:04:07 while the clock stands at 14:05:12. Nothing is left
// to wait for, and the hold goes with the picker change itself, without a tick.
void TestKeepAwake::pickerMovedToThePastGivesItBack()
{
    Program p;
    schedule(p.form.DateTimePicker3, p.form.DateTimePicker4, Start.addSecs(600));
    p.clock.set(Start.addSecs(5));
    p.form.DateTimePicker3->setTimePart(Start.addSecs(-60).time());
    QCOMPARE(p.system.keptAwake, (QStringList{"Connection scheduled for 2:15:07 PM 12/13/26", ""}));
}

// The hang-up at 14:06:07 takes over from the power-off at 15:05:07, and the connection at
// 16:05:07 changes nothing. Once the hang-up has fired, the power-off is named again. No empty
// string stands between the reasons, so the PC is held awake without a gap.
void TestKeepAwake::theEarliestIsNamed()
{
    Program p;
    const Messages messages;
    schedule(p.form.DateTimePicker5, p.form.DateTimePicker6, Start.addSecs(3600));
    schedule(p.form.DateTimePicker1, p.form.DateTimePicker2, Start.addSecs(60));
    // A later moment elsewhere changes nothing.
    schedule(p.form.DateTimePicker3, p.form.DateTimePicker4, Start.addSecs(7200));
    tickAt(p, p.form.Timer1, Start.addSecs(60));
    QCOMPARE(p.system.keptAwake,
             (QStringList{"Power-off scheduled for 3:05:07 PM 12/13/26", "Hang-up scheduled for 2:06:07 PM 12/13/26",
                          "Power-off scheduled for 3:05:07 PM 12/13/26"}));
}

void TestKeepAwake::clockSetBackBeforeAnActedMomentHoldsNothing()
{
    Program p;
    schedule(p.form.DateTimePicker3, p.form.DateTimePicker4, Start.addSecs(10));
    tickAt(p, p.form.Timer3, Start.addSecs(10));
    // The reason and its release. The ticks that follow, at 14:03:07 and 14:03:08, lie before the
    // moment 14:05:17 again, so merely comparing the clock with the picker would add a third
    // entry.
    QCOMPARE(p.system.keptAwake.size(), 2);
    // Acted on once, it is spent: the clock going back before it does not make it pending again.
    tickAt(p, p.form.Timer3, Start.addSecs(-120));
    tickAt(p, p.form.Timer3, Start.addSecs(-119));
    QCOMPARE(p.system.keptAwake, (QStringList{"Connection scheduled for 2:05:17 PM 12/13/26", ""}));
}

void TestKeepAwake::cancelledPowerOffGivesItBack()
{
    Program p;
    // Starts a power-off without the pickers, due 30 s from now: 14:05:07 becomes 14:05:37.
    p.form.Button3Click();
    QCOMPARE(p.system.keptAwake, QStringList{"Power-off scheduled for 2:05:37 PM 12/13/26"});
    p.form.CancelPowerOffClick();
    QCOMPARE(p.system.keptAwake, (QStringList{"Power-off scheduled for 2:05:37 PM 12/13/26", ""}));
}

void TestKeepAwake::closingGivesItBack()
{
    // Declared outside the block so that it can still be read after the form is destroyed at the
    // block's end, which is what has to give the hold back.
    FakeSystem system;
    const FakeClock clock(Start);
    {
        TForm1 form(system, clock);
        schedule(form.DateTimePicker1, form.DateTimePicker2, Start.addSecs(90));
        QCOMPARE(system.keptAwake.size(), 1);
    }
    QCOMPARE(system.keptAwake.size(), 2);
    // A null QString compares equal to an empty one, so this matches the same release that other
    // tests write as "".
    QCOMPARE(system.keptAwake.last(), QString());
}

void TestKeepAwake::powerOffPendingAtASleepIsAskedAgainOnWaking()
{
    Program p;
    const Messages messages;
    p.form.Button3Click(); // due at 14:05:37
    QVERIFY(noticeShows(p.form));
    p.clock.set(Start.addSecs(5));
    p.system.sleepChange(true);
    // The system lets go of it for the sleep: cancelling could cancel the sleep itself.
    QCOMPARE(p.system.cancels, 0);
    QVERIFY(!noticeShows(p.form));
    QVERIFY(!p.system.warningShows);
    // A short sleep: the moment is still to come, and is asked for again, to its second.
    p.clock.set(Start.addSecs(12).addMSecs(400));
    p.system.sleepChange(false);
    QCOMPARE(p.system.shutdowns.size(), 2u);
    // At the wake the clock reads 14:05:19.4, which leaves 17.6 s until 14:05:37. The whole
    // seconds asked for are rounded up to 18; 17 would switch off before the announced time.
    QCOMPARE(p.system.shutdowns.back().seconds, 18);
    QVERIFY(noticeShows(p.form));
    QCOMPARE(messages.shown, QStringList());
    // Kept awake for it throughout, under the one reason.
    QCOMPARE(p.system.keptAwake.first(), "Power-off scheduled for 2:05:37 PM 12/13/26");
    QVERIFY(!p.system.keptAwake.contains(QString()));
}

// The sleep runs from 14:05:12 to 16:05:07, past the due time of 14:05:37, so the power-off is
// dropped and reported instead of being made two hours late. The single shutdown counted is the
// one Button3 asked for. The second word of the wake must find nothing left to report.
void TestKeepAwake::powerOffSleptThroughIsReportedOnce()
{
    Program p;
    const Messages messages;
    p.form.Button3Click();
    p.clock.set(Start.addSecs(5));
    p.system.sleepChange(true);
    p.clock.set(Start.addSecs(7200));
    p.system.sleepChange(false);
    p.system.sleepChange(false); // Windows tells of a wake twice
    QCOMPARE(p.system.shutdowns.size(), 1u);
    QCOMPARE(messages.shown, QStringList{"The power-off set for 12/13/26 2:05:37 PM was not made: the PC was asleep "
                                         "from 2:05:12 PM to 4:05:07 PM."});
    QVERIFY(!noticeShows(p.form));
    QCOMPARE(p.system.keptAwake.last(), QString());
}

// No sleep was announced, so the request made at the click was not let go and still stands at
// 14:05:15. Asking again would make a second one for the same moment.
void TestKeepAwake::wakeOfASleepNotHeardOfAsksNothing()
{
    Program p;
    const Messages messages;
    p.form.Button3Click();
    p.clock.set(Start.addSecs(8));
    p.system.sleepChange(false);
    QCOMPARE(p.system.shutdowns.size(), 1u);
    QCOMPARE(messages.shown, QStringList());
    QVERIFY(noticeShows(p.form));
}

void TestKeepAwake::scheduleSleptThroughSaysThePCWasAsleep_data()
{
    QTest::addColumn<bool>("wakeHeardFirst");
    QTest::newRow("the wake heard before the first tick") << true;
    QTest::newRow("the first tick before the word of the wake") << false;
}

// The connection is due at 14:05:30, and the sleep begins at 14:05:11. Whichever comes first at
// 16:05:10, the word of the wake or a tick, marks the end of the sleep. In the second row the word
// comes at 16:05:11, yet the message still has to say 4:05:10 PM.
void TestKeepAwake::scheduleSleptThroughSaysThePCWasAsleep()
{
    QFETCH(bool, wakeHeardFirst);

    Program p;
    const Messages messages;
    schedule(p.form.DateTimePicker3, p.form.DateTimePicker4, Start.addSecs(23));
    tickAt(p, p.form.Timer3, Start.addSecs(3));
    p.clock.set(Start.addSecs(4));
    p.system.sleepChange(true);
    if (wakeHeardFirst) {
        p.clock.set(Start.addSecs(7203));
        p.system.sleepChange(false);
    }
    tickAt(p, p.form.Timer3, Start.addSecs(7203));
    if (!wakeHeardFirst) {
        p.clock.set(Start.addSecs(7204));
        p.system.sleepChange(false);
    }
    // A further tick, after both signs of the wake, must not repeat the message.
    tickAt(p, p.form.Timer3, Start.addSecs(7205));
    QCOMPARE(messages.shown, QStringList{"The connection set for 12/13/26 2:05:30 PM was not made: the PC was asleep "
                                         "from 2:05:11 PM to 4:05:10 PM."});
    // A connection slept through is reported and not dialled late.
    QCOMPARE(p.system.launched.size(), 0u);
    QCOMPARE(p.system.keptAwake.last(), QString());
}

QTEST_MAIN(TestKeepAwake)
#include "tst_keepawake.moc"
