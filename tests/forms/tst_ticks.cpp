#include "Program.h"

#include "forms/Dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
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
    void flasherFlashesOncePerTick();
    void schedulesRunWhileTheDisconnectMessageIsOpen();
};

void TestTicks::timersRunFromCreation_data()
{
    QTest::addColumn<QString>("timer");
    QTest::addColumn<int>("interval");
    QTest::addColumn<bool>("onTheSecond");

    QTest::newRow("Timer1") << "Timer1" << 1000 << true;
    QTest::newRow("Timer2") << "Timer2" << 500 << true;
    QTest::newRow("Timer3") << "Timer3" << 1000 << true;
    QTest::newRow("Timer5") << "Timer5" << 1000 << true;
}

void TestTicks::timersRunFromCreation()
{
    QFETCH(QString, timer);
    QFETCH(int, interval);
    QFETCH(bool, onTheSecond);

    Program p;
    auto* t = p.form.findChild<forms::TTimer*>(timer);
    QVERIFY(t);
    QVERIFY(t->enabled());
    QCOMPARE(t->interval(), interval);
    QCOMPARE(t->alignment() == forms::TTimer::Alignment::WallClock, onTheSecond);
    if (onTheSecond) // due just after the next change of second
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

void TestTicks::flasherFlashesOncePerTick()
{
    Program p;
    TForm1& form = p.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.windowHandle());

    form.Timer2Timer();
    emit form.Timer2->OnTimer();
    form.showMinimized();
    emit form.Timer2->OnTimer();
    QCOMPARE(p.system.flashedWindows, std::vector<QWindow*>(3, form.windowHandle()));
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

QTEST_MAIN(TestTicks)
#include "tst_ticks.moc"
