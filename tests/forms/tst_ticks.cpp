#include "Program.h"

#include "forms/Dialogs.h"
#include "forms/PowerOffNotice.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

using testing::FakeClock;
using testing::FakeSystem;
using testing::Program;
using testing::Start;

namespace {

const QString Disconnected = QStringLiteral("you have now been disconnected from the internet");

// Sets a schedule's pickers the way a user does: the time on one, the date on the other.
void schedule(forms::TDateTimePicker* timePicker, forms::TDateTimePicker* datePicker, const QDateTime& moment)
{
    timePicker->setTimePart(moment.time());
    datePicker->setDatePart(moment.date());
}

// Each schedule: its timer, pickers and button, whether its tick shows the clock, and what its action is called.
void scheduleRows()
{
    QTest::addColumn<QString>("timer");
    QTest::addColumn<QString>("timePicker");
    QTest::addColumn<QString>("datePicker");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("showsClock");
    QTest::addColumn<QString>("action");

    QTest::newRow("disconnect") << "Timer1"
                                << "DateTimePicker1"
                                << "DateTimePicker2"
                                << "Button2" << true << "hang-up";
    QTest::newRow("connect") << "Timer3"
                             << "DateTimePicker3"
                             << "DateTimePicker4"
                             << "Button1" << true << "connection";
    QTest::newRow("power off") << "Timer5"
                               << "DateTimePicker5"
                               << "DateTimePicker6"
                               << "Button3" << false << "power-off";
}

// Records, in order, the buttons clicked and the messages shown.
struct Recorder {
    explicit Recorder(TForm1& form)
    {
        for (QPushButton* button : {form.Button1, form.Button2, form.Button3})
            QObject::connect(button, &QPushButton::clicked, button, [this, button] { events << button->objectName(); });
        forms::setShowMessageHook([this](const QString& text) { events << QStringLiteral("message: ") + text; });
    }
    ~Recorder() { forms::setShowMessageHook({}); }
    QStringList events;
};

// Shown, as a user sees it, then hidden from the user: minimised, or hidden.
bool shownThenHidden(TForm1& form, bool minimise = false)
{
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return false;
    if (minimise)
        form.setWindowState(Qt::WindowMinimized);
    else
        form.hide();
    return true;
}

bool ticking(TForm1& form)
{
    return form.Timer1->enabled() || form.Timer3->enabled() || form.Timer5->enabled();
}

} // namespace

class TestTicks : public QObject {
    Q_OBJECT
private slots:
    void timersRunFromCreation_data();
    void timersRunFromCreation();
    void clockShowsFromStartUp();
    void disconnectTick();
    void scheduleClicksItsButtonOnce_data();
    void scheduleClicksItsButtonOnce();
    void startUpNeverFires();
    void oneReadingPerTick();
    void lateTickStillFires();
    void twoSchedulesInOneSecondBothFire();
    void clockJumpsOverAMoment_data();
    void clockJumpsOverAMoment();
    void clockSetBackAcrossStartUpDoesNothing();
    void firedMomentNeedsThePickerSetAgain();
    void schedulesRunWhileTheDisconnectMessageIsOpen();

    // While nobody sees the window.
    void flashingIsHandedToThePlatformOnce();
    void hiddenWindowSleepsUntilTheMoment_data();
    void hiddenWindowSleepsUntilTheMoment();
    void nothingDueSleepsUntilItsOwnCheck();
    void restoredTheClockIsCurrentAtOnce();
    void pickerSetWhileHiddenPlansAgain();
    void clockJumpWhileHiddenIsReportedOnce_data();
    void clockJumpWhileHiddenIsReportedOnce();
    void pendingPowerOffCountsDownWhileHidden();
    void momentInTheSkippedHourWakesWhenTheGapEnds();
};

void TestTicks::timersRunFromCreation_data()
{
    QTest::addColumn<QString>("timer");
    QTest::addColumn<int>("interval");

    QTest::newRow("Timer1") << "Timer1" << 1000;
    QTest::newRow("Timer3") << "Timer3" << 1000;
    QTest::newRow("Timer5") << "Timer5" << 1000;
}

void TestTicks::timersRunFromCreation()
{
    QFETCH(QString, timer);
    QFETCH(int, interval);

    Program p;
    auto* t = p.form.findChild<forms::TTimer*>(timer);
    QVERIFY(t);
    QVERIFY(t->enabled());
    QCOMPARE(t->interval(), interval);
    // Due just after the next change of second.
    QVERIFY(t->remaining() <= interval + forms::TTimer::BoundarySlackMs);
}

void TestTicks::clockShowsFromStartUp()
{
    // This test runs with LC_TIME=en_US.
    Program p;
    QCOMPARE(p.form.Label6->text(), "2:05:07 PM");
    QCOMPARE(p.form.Label10->text(), "12/13/26");
}

void TestTicks::disconnectTick()
{
    Program p;
    TForm1& form = p.form;
    const QDateTime moment = Start.addSecs(100);
    schedule(form.DateTimePicker1, form.DateTimePicker2, moment);
    Recorder recorder(form);
    int queriesAtMessage = -1;
    forms::setShowMessageHook([&](const QString& text) {
        recorder.events << QStringLiteral("message: ") + text;
        queriesAtMessage = p.system.ipQueries;
    });

    p.clock.set(moment.addMSecs(-1));
    form.Timer1Timer();
    QCOMPARE(recorder.events, QStringList());
    QCOMPARE(form.Label6->text(), "2:06:46 PM");

    p.clock.set(moment.addMSecs(3));
    emit form.Timer1->OnTimer();
    QCOMPARE(form.Label6->text(), "2:06:47 PM");
    QCOMPARE(form.Label10->text(), "12/13/26");
    // The message waits for the dialer to report that it hung up.
    QCOMPARE(recorder.events, QStringList{"Button2"});
    p.system.dialerEnds(0);
    QCOMPARE(recorder.events, (QStringList{"Button2", "message: " + Disconnected}));
    // The status is refreshed after the user closed the box.
    QCOMPARE(queriesAtMessage, 1);
    QCOMPARE(p.system.ipQueries, 2);
    QCOMPARE(p.system.stateQueries, 2);
}

void TestTicks::scheduleClicksItsButtonOnce_data()
{
    scheduleRows();
}

void TestTicks::scheduleClicksItsButtonOnce()
{
    QFETCH(QString, timer);
    QFETCH(QString, timePicker);
    QFETCH(QString, datePicker);
    QFETCH(QString, button);
    QFETCH(bool, showsClock);

    Program p;
    TForm1& form = p.form;
    // Tomorrow at 00:00:00: the date matters as much as the time.
    const QDateTime moment(Start.date().addDays(1), QTime(0, 0));
    schedule(form.findChild<forms::TDateTimePicker*>(timePicker), form.findChild<forms::TDateTimePicker*>(datePicker),
             moment);
    auto* t = form.findChild<forms::TTimer*>(timer);
    Recorder recorder(form);

    for (const QDateTime& tick : {moment.addSecs(-86400), moment.addMSecs(-1), moment.addMSecs(10),
                                  moment.addMSecs(900), moment.addSecs(1), moment.addSecs(2)}) {
        p.clock.set(tick);
        emit t->OnTimer();
    }
    QCOMPARE(recorder.events, QStringList{button});
    QCOMPARE(form.Label6->text(), showsClock ? "12:00:02 AM" : "2:05:07 PM");
    QCOMPARE(form.Label10->text(), showsClock ? "12/14/26" : "12/13/26");
    QCOMPARE(p.system.ipQueries, 1);

    // Moved to a later second by the user, it fires again.
    schedule(form.findChild<forms::TDateTimePicker*>(timePicker), form.findChild<forms::TDateTimePicker*>(datePicker),
             moment.addSecs(5));
    p.clock.set(moment.addSecs(5));
    emit t->OnTimer();
    QCOMPARE(recorder.events, (QStringList{button, button}));
}

void TestTicks::startUpNeverFires()
{
    // The pickers hold the start-up moment; ticks in that second and after it do nothing.
    Program p;
    TForm1& form = p.form;
    Recorder recorder(form);
    for (int ms : {0, 500, 999, 1000, 2000}) {
        p.clock.set(Start.addMSecs(ms));
        form.Timer1Timer();
        form.Timer3Timer();
        form.Timer5Timer();
    }
    QCOMPARE(recorder.events, QStringList());
}

void TestTicks::oneReadingPerTick()
{
    // A millisecond passes at every reading: a second reading in the tick would already be tomorrow.
    Program p;
    TForm1& form = p.form;
    const QDateTime lastSecond(Start.date(), QTime(23, 59, 59));
    schedule(form.DateTimePicker3, form.DateTimePicker4, lastSecond);
    Recorder recorder(form);

    p.clock = FakeClock(lastSecond.addMSecs(999), 1);
    form.Timer3Timer();
    QCOMPARE(p.clock.readings, 1);
    QCOMPARE(recorder.events, QStringList{"Button1"});
    QCOMPARE(form.Label6->text(), "11:59:59 PM");
    QCOMPARE(form.Label10->text(), "12/13/26");
}

void TestTicks::lateTickStillFires()
{
    Program p;
    TForm1& form = p.form;
    const QDateTime moment = Start.addSecs(30);
    schedule(form.DateTimePicker5, form.DateTimePicker6, moment);
    Recorder recorder(form);

    p.clock.set(moment.addSecs(-1));
    form.Timer5Timer();
    // The next tick comes 20 s late (a busy machine, a box in the way): the action still runs, once.
    p.clock.set(moment.addSecs(19));
    form.Timer5Timer();
    p.clock.set(moment.addSecs(20));
    form.Timer5Timer();
    QCOMPARE(recorder.events, QStringList{"Button3"});
}

void TestTicks::twoSchedulesInOneSecondBothFire()
{
    Program p;
    TForm1& form = p.form;
    const QDateTime moment = Start.addSecs(10);
    schedule(form.DateTimePicker3, form.DateTimePicker4, moment);
    schedule(form.DateTimePicker5, form.DateTimePicker6, moment);
    Recorder recorder(form);

    p.clock.set(moment.addMSecs(2));
    form.Timer3Timer();
    // The power-off tick is handled after the second has ended, behind the connect action.
    p.clock.set(moment.addMSecs(1300));
    form.Timer5Timer();
    QCOMPARE(recorder.events, (QStringList{"Button1", "Button3"}));
}

void TestTicks::clockJumpsOverAMoment_data()
{
    scheduleRows();
}

void TestTicks::clockJumpsOverAMoment()
{
    QFETCH(QString, timer);
    QFETCH(QString, timePicker);
    QFETCH(QString, datePicker);
    QFETCH(QString, action);

    // A resume from a 2-hour suspend: the moment is not acted on hours late, and the user is told, once.
    Program p;
    TForm1& form = p.form;
    schedule(form.findChild<forms::TDateTimePicker*>(timePicker), form.findChild<forms::TDateTimePicker*>(datePicker),
             Start.addSecs(23));
    auto* t = form.findChild<forms::TTimer*>(timer);
    Recorder recorder(form);
    for (const QDateTime& tick : {Start.addSecs(3), Start.addSecs(7203), Start.addSecs(7204), Start.addSecs(23)}) {
        p.clock.set(tick);
        emit t->OnTimer();
    }
    QCOMPARE(recorder.events, QStringList{"message: The " + action +
                                          " set for 12/13/26 2:05:30 PM was not made: the clock jumped from 2:05:10 "
                                          "PM to 4:05:10 PM."});
    QCOMPARE(p.system.launched.size(), 0u);
    QCOMPARE(p.system.shutdowns.size(), 0u);
}

void TestTicks::clockSetBackAcrossStartUpDoesNothing()
{
    // An NTP correction soon after start-up: the clock passes the start-up second again, and nothing runs.
    Program p;
    TForm1& form = p.form;
    Recorder recorder(form);
    for (int offset : {1, 2, -60, -1, 0, 1, 2}) {
        p.clock.set(Start.addSecs(offset));
        form.Timer1Timer();
        form.Timer3Timer();
        form.Timer5Timer();
    }
    QCOMPARE(recorder.events, QStringList());
    QCOMPARE(form.Label6->text(), "2:05:09 PM");
}

void TestTicks::firedMomentNeedsThePickerSetAgain()
{
    Program p;
    TForm1& form = p.form;
    const QDateTime moment = Start.addSecs(30);
    schedule(form.DateTimePicker5, form.DateTimePicker6, moment);
    Recorder recorder(form);
    const auto tickAt = [&](const QDateTime& at) {
        p.clock.set(at);
        form.Timer5Timer();
    };

    tickAt(moment);
    QCOMPARE(recorder.events, QStringList{"Button3"});
    // The clock set back by hand, and the regional settings rebuilt on the way: the moment stays spent.
    tickAt(moment.addSecs(-60));
    form.applyLocale(QLocale(QStringLiteral("de_DE")));
    form.applyLocale(QLocale::system());
    tickAt(moment);
    QCOMPARE(recorder.events, QStringList{"Button3"});

    // The user sets the time again with the keyboard (up and back down to the same second): it fires once more.
    tickAt(moment.addSecs(-10));
    form.DateTimePicker5->setFocus();
    form.DateTimePicker5->setCurrentSection(QDateTimeEdit::SecondSection);
    QTest::keyClick(form.DateTimePicker5, Qt::Key_Up);
    QTest::keyClick(form.DateTimePicker5, Qt::Key_Down);
    QCOMPARE(form.DateTimePicker5->time(), moment.time());
    tickAt(moment);
    tickAt(moment.addSecs(1));
    QCOMPARE(recorder.events, (QStringList{"Button3", "Button3"}));
}

void TestTicks::schedulesRunWhileTheDisconnectMessageIsOpen()
{
    // The real timers, the real clock and the real message box; the dialer hangs up at once.
    FakeSystem system;
    system.dialerOutcome = QString();
    testing::BasicProgram<core::SystemClock> p(system, core::SystemClock());
    TForm1& form = p.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    const QDateTime now = QDateTime::currentDateTime();
    schedule(form.DateTimePicker1, form.DateTimePicker2, now.addSecs(1));
    schedule(form.DateTimePicker3, form.DateTimePicker4, now.addSecs(2));
    int connects = 0;
    connect(form.Button1, &QPushButton::clicked, this, [&] { ++connects; });

    QString boxText;
    QStringList clockWhileOpen;
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        boxText = box->text();
        if (clockWhileOpen.value(clockWhileOpen.size() - 1) != form.Label6->text())
            clockWhileOpen << form.Label6->text();
        if (connects == 1 && clockWhileOpen.size() >= 3)
            box->accept();
    });
    watcher.start(20);

    // Status queries: at start-up, after the connect dialer succeeded (while the box is open), after the box.
    QTRY_COMPARE_WITH_TIMEOUT(p.system.ipQueries, 3, 10000);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(boxText, Disconnected);
    QCOMPARE(connects, 1);
    QVERIFY2(clockWhileOpen.size() >= 3, qPrintable(clockWhileOpen.join(u", ")));
    QCOMPARE(clockWhileOpen.removeDuplicates(), 0);
}

void TestTicks::flashingIsHandedToThePlatformOnce()
{
    Program p;
    TForm1& form = p.form;
    QVERIFY(p.system.flashing.empty());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.showMinimized();
    form.showNormal();
    form.hide();
    form.show();
    QCOMPARE(p.system.flashing.size(), 1u);
    QCOMPARE(p.system.flashing[0].window, form.windowHandle());
    QCOMPARE(p.system.flashing[0].rateMs, 500);
}

void TestTicks::hiddenWindowSleepsUntilTheMoment_data()
{
    scheduleRows();
}

void TestTicks::hiddenWindowSleepsUntilTheMoment()
{
    QFETCH(QString, timePicker);
    QFETCH(QString, datePicker);
    QFETCH(QString, button);

    Program p;
    TForm1& form = p.form;
    const QDateTime moment = Start.addSecs(3600);
    schedule(form.findChild<forms::TDateTimePicker*>(timePicker), form.findChild<forms::TDateTimePicker*>(datePicker),
             moment);
    QVERIFY(ticking(form));
    QVERIFY(!p.system.alarm);
    const QString shownTime = form.Label6->text();
    Recorder recorder(form);

    QVERIFY(shownThenHidden(form));
    // Nothing ticks; the system is to wake the window at the moment, its own timer too (at most its check away).
    QVERIFY(!ticking(form));
    QVERIFY(p.system.alarm);
    QCOMPARE(p.system.alarm->at, moment.toMSecsSinceEpoch());
    QVERIFY(form.ClockCheck->isActive());
    QCOMPARE(form.ClockCheck->interval(), TForm1::ClockCheckMs);

    // Woken at the moment: the schedule acts, once, and the clock labels rest.
    p.clock.set(moment.addMSecs(2));
    p.system.ringAlarm();
    QTRY_COMPARE(recorder.events, QStringList{button});
    QCOMPARE(form.Label6->text(), shownTime);
    // Spent: the next wake waits for the clock to change, or for the check of its own.
    QTRY_VERIFY(p.system.alarm);
    QCOMPARE(p.system.alarm->at, std::nullopt);
    QCOMPARE(form.ClockCheck->interval(), TForm1::ClockCheckMs);
    form.ClockCheckTimer();
    QTest::qWait(50);
    QCOMPARE(recorder.events, QStringList{button});
}

void TestTicks::nothingDueSleepsUntilItsOwnCheck()
{
    Program p;
    TForm1& form = p.form;
    QVERIFY(shownThenHidden(form, true));
    QVERIFY(!ticking(form));
    QVERIFY(p.system.alarm);
    QCOMPARE(p.system.alarm->at, std::nullopt);
    QVERIFY(form.ClockCheck->isActive());
    QCOMPARE(form.ClockCheck->interval(), TForm1::ClockCheckMs);
    // Each check plans the next one.
    const int alarms = p.system.alarmsSet;
    form.ClockCheckTimer();
    QTRY_COMPARE(p.system.alarmsSet, alarms + 1);
    QVERIFY(form.ClockCheck->isActive());
    QVERIFY(!ticking(form));
}

void TestTicks::restoredTheClockIsCurrentAtOnce()
{
    Program p;
    TForm1& form = p.form;
    QVERIFY(shownThenHidden(form, true));
    p.clock.set(Start.addSecs(3 * 3600));
    form.showNormal();
    QCOMPARE(form.Label6->text(), "5:05:07 PM");
    QVERIFY(form.Timer1->enabled() && form.Timer3->enabled() && form.Timer5->enabled());
    QVERIFY(!form.ClockCheck->isActive());
    QVERIFY(!p.system.alarm);
}

void TestTicks::pickerSetWhileHiddenPlansAgain()
{
    // An assistive tool may set a picker of a window nobody sees: the wake moves to the new moment at once.
    Program p;
    TForm1& form = p.form;
    QVERIFY(shownThenHidden(form));
    QCOMPARE(p.system.alarm->at, std::nullopt);
    const QDateTime moment = Start.addSecs(5);
    schedule(form.DateTimePicker3, form.DateTimePicker4, moment);
    QVERIFY(p.system.alarm);
    QCOMPARE(p.system.alarm->at, moment.toMSecsSinceEpoch());
    QVERIFY(form.ClockCheck->remainingTime() <= 5000 + forms::TTimer::BoundarySlackMs);
}

void TestTicks::clockJumpWhileHiddenIsReportedOnce_data()
{
    QTest::addColumn<bool>("systemTells");
    QTest::newRow("the system says the clock was set") << true;
    QTest::newRow("only the check of its own sees it") << false;
}

void TestTicks::clockJumpWhileHiddenIsReportedOnce()
{
    QFETCH(bool, systemTells);

    Program p;
    TForm1& form = p.form;
    schedule(form.DateTimePicker5, form.DateTimePicker6, Start.addSecs(23));
    Recorder recorder(form);
    QVERIFY(shownThenHidden(form));
    p.clock.set(Start.addSecs(7203));
    for (int wake = 0; wake < 2; ++wake) {
        if (systemTells)
            p.system.ringAlarm();
        else
            form.ClockCheckTimer();
        QTRY_VERIFY(p.system.alarm);
    }
    QCOMPARE(recorder.events, QStringList{"message: The power-off set for 12/13/26 2:05:30 PM was not made: the clock "
                                          "jumped from 2:05:07 PM to 4:05:10 PM."});
    QCOMPARE(p.system.shutdowns.size(), 0u);
}

void TestTicks::pendingPowerOffCountsDownWhileHidden()
{
    Program p;
    p.system.pendingShutdown = true;
    TForm1& form = p.form;
    const QDateTime moment = Start.addSecs(60);
    schedule(form.DateTimePicker5, form.DateTimePicker6, moment);
    QVERIFY(shownThenHidden(form, true));
    QCOMPARE(p.system.alarm->at, moment.toMSecsSinceEpoch());

    p.clock.set(moment.addMSecs(2));
    p.system.ringAlarm();
    QTRY_COMPARE(p.system.shutdowns.size(), 1u);
    // The notice shows, and its countdown goes on every second; the clock and the other schedules sleep.
    QTRY_VERIFY(form.Timer5->enabled());
    QVERIFY(!form.Timer1->enabled() && !form.Timer3->enabled());
    QVERIFY(form.PowerOffNotice && form.PowerOffNotice->isVisible());

    form.CancelPowerOffClick();
    QVERIFY(!ticking(form));
    QVERIFY(p.system.alarm);
}

void TestTicks::momentInTheSkippedHourWakesWhenTheGapEnds()
{
    // Berlin's clocks go from 02:00 to 03:00 on 29 March 2026: 02:30 comes when the gap ends, at 01:00 UTC.
    const QTimeZone berlin("Europe/Berlin");
    const QDateTime evening(QDate(2026, 3, 28), QTime(22, 0), berlin);
    Program p({}, FakeClock(evening));
    TForm1& form = p.form;
    schedule(form.DateTimePicker3, form.DateTimePicker4, QDateTime(QDate(2026, 3, 29), QTime(2, 30)));
    QVERIFY(shownThenHidden(form));
    QCOMPARE(QDateTime::fromMSecsSinceEpoch(p.system.alarm->at.value(), QTimeZone::utc()),
             QDateTime(QDate(2026, 3, 29), QTime(1, 0), QTimeZone::utc()));
}

QTEST_MAIN(TestTicks)
#include "tst_ticks.moc"
