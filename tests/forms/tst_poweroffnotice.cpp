// The power-off notice against a fake system and a fake clock: when it opens, what it counts, how it goes.
#include "Program.h"

#include "core/Schedule.h"
#include "forms/Dialogs.h"
#include "forms/PowerOffNotice.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using testing::FakeSystem;
using testing::Messages;
using testing::Program;
using testing::Start;

namespace {

// Expected both on the notice's message label and, after a "|", at the end of each recorded
// desktop warning.
const QString Notice = QStringLiteral("you have to shutdown");

// Empty when no notice exists, so a comparison fails with a readable text instead of following a
// null pointer. It reads the label even if the notice is hidden.
QString timeLeft(const Program& p)
{
    return p.form.PowerOffNotice ? p.form.PowerOffNotice->lblTimeLeft->text() : QString();
}

// Checks the pointer as well as visibility, because a form that has had no accepted request may
// hold no notice.
bool noticeShows(const Program& p)
{
    return p.form.PowerOffNotice && p.form.PowerOffNotice->isVisible();
}

// A tick of the power-off timer at `moment`.
void tickAt(Program& p, const QDateTime& moment)
{
    // The clock goes first because the handler reads it. The handler is called directly, so no
    // test waits for real seconds to pass.
    p.clock.set(moment);
    p.form.Timer5Timer();
}

int noticesOnScreen()
{
    int count = 0;
    // Looks at every top-level window rather than the form's pointer, so a second notice that the
    // form had lost track of would be counted too. Each match adds 1, as the condition converts to
    // 0 or 1.
    for (QWidget* w : QApplication::topLevelWidgets())
        count += qobject_cast<forms::TPowerOffNotice*>(w) && w->isVisible();
    return count;
}

} // namespace

// Each test drives the form through Button3 or through tickAt(), then compares what the fake
// system recorded with what the notice shows. An accepted request opens the notice and a desktop
// warning; later ticks refresh the countdown and find out whether the power-off is still pending.
// Start is 14:05:07, from which the literal times in the tests follow.
class TestPowerOffNotice : public QObject {
    Q_OBJECT
private slots:
    // opensOnAcceptedRequest() expects this same text as the notice's window title.
    void initTestCase() { QApplication::setApplicationName(QStringLiteral("Vimbrel")); }
    void opensOnAcceptedRequest_data();
    void opensOnAcceptedRequest();
    void countsDownFromTheRequest_data();
    void countsDownFromTheRequest();
    void cancelClosesAndLaterRequestsWork();
    void failedCancelKeepsTheNotice();
    void refusedRequestOpensNoNotice();
    void secondRequestKeepsOneNotice_data();
    void secondRequestKeepsOneNotice();
    void namesTheMomentTheSystemHolds_data();
    void namesTheMomentTheSystemHolds();
    void closesWhenCancelledElsewhere_data();
    void closesWhenCancelledElsewhere();
    void closingIsNoCancel();
    void closingTheMainWindowEndsTheProgram();
    void desktopWarningFollowsEachRequest();
    void desktopWarningGoesWithThePowerOff_data();
    void desktopWarningGoesWithThePowerOff();
    void screenReadersMeetAnAlertNamedByTheMoment();
};

void TestPowerOffNotice::opensOnAcceptedRequest_data()
{
    QTest::addColumn<bool>("bySchedule");
    QTest::newRow("button") << false;
    QTest::newRow("schedule") << true;
}

void TestPowerOffNotice::opensOnAcceptedRequest()
{
    QFETCH(bool, bySchedule);
    Program p;
    Messages messages;
    const QDateTime at = Start.addSecs(10);
    // Both ways make the request at Start + 10 s. The schedule needs its pickers set to that
    // moment before the tick arrives, while the button needs only the clock.
    if (bySchedule) {
        p.form.DateTimePicker5->setTimePart(at.time());
        p.form.DateTimePicker6->setDatePart(at.date());
        tickAt(p, at);
    } else {
        p.clock.set(at);
        p.form.Button3->click();
    }

    QCOMPARE(p.system.shutdowns.size(), 1u);
    QVERIFY(noticeShows(p));
    forms::TPowerOffNotice* notice = p.form.PowerOffNotice;
    QCOMPARE(notice->windowTitle(), "Vimbrel");
    QCOMPARE(notice->lblMessage->text(), Notice);
    // The full 30 s are counted from the request, 10 s after Start, and not from the start of the
    // program.
    QCOMPARE(timeLeft(p), "This PC powers off in 30 s");
    QCOMPARE(notice->btnCancel->text(), "&Cancel power-off");
    // Above the other windows, not modal, and not a child of the main window (which may be minimised).
    QVERIFY(notice->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(notice->windowModality(), Qt::NonModal);
    QCOMPARE(notice->parentWidget(), nullptr);
    QCOMPARE(messages.shown, QStringList());
    QCOMPARE(p.system.cancels, 0);
}

void TestPowerOffNotice::countsDownFromTheRequest_data()
{
    // `ticksMs` and `shown` run in parallel: one expected text for each tick.
    QTest::addColumn<int>("requestMs");      // after Start
    QTest::addColumn<QList<int>>("ticksMs"); // after Start
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("on time, then a late tick")
        << 0 << QList<int>{1000, 5000} << QStringList{"This PC powers off in 29 s", "This PC powers off in 25 s"};
    // Ticks fall on the wall-clock second; a request made within a second never shows more time than is left.
    QTest::newRow("request within a second") << 400 << QList<int>{1002, 2002, 30002, 30402}
                                             << QStringList{"This PC powers off in 29 s", "This PC powers off in 28 s",
                                                            "This PC powers off in 0 s", "This PC powers off in 0 s"};
    // The tick comes 15 s after the deadline, and the countdown stops at 0 instead of going
    // negative.
    QTest::newRow("past the deadline") << 0 << QList<int>{45000} << QStringList{"This PC powers off in 0 s"};
}

void TestPowerOffNotice::countsDownFromTheRequest()
{
    QFETCH(int, requestMs);
    QFETCH(QList<int>, ticksMs);
    QFETCH(QStringList, shown);

    Program p;
    p.clock.set(Start.addMSecs(requestMs));
    p.form.Button3->click();
    QStringList seen;
    for (int ms : ticksMs) {
        // The time left is rounded down to whole seconds. For a request at 400 ms the deadline is
        // 30400 ms: the tick at 1002 leaves 29398 ms, shown as 29 s; the one at 30002 leaves 398
        // ms, shown as 0 s.
        tickAt(p, Start.addMSecs(ms));
        seen << timeLeft(p);
    }
    QCOMPARE(seen, shown);
    // Reaching zero does not close the notice.
    QVERIFY(noticeShows(p));
}

void TestPowerOffNotice::cancelClosesAndLaterRequestsWork()
{
    Program p;
    Messages messages;
    // Ten minutes ahead, so the schedule stays out of the way of the clicks and ticks in the first
    // 20 seconds and fires only at the tick near the end.
    const QDateTime powerOffAt = Start.addSecs(600);
    p.form.DateTimePicker5->setTimePart(powerOffAt.time());
    p.form.DateTimePicker6->setDatePart(powerOffAt.date());
    p.form.Button3->click();
    tickAt(p, Start.addSecs(3));

    p.form.PowerOffNotice->btnCancel->click();
    QCOMPARE(p.system.cancels, 1);
    QVERIFY(!noticeShows(p));
    // A cancel that succeeds is silent; only a failure brings up a message.
    QCOMPARE(messages.shown, QStringList());
    // Nothing else changes: the schedule still stands, and ticks without a pending power-off leave all alone.
    QCOMPARE(p.form.DateTimePicker5->time(), powerOffAt.time());
    QCOMPARE(p.form.DateTimePicker6->date(), powerOffAt.date());
    tickAt(p, Start.addSecs(4));
    QVERIFY(!noticeShows(p));

    // Both the button and the schedule ask again, and each counts its own 30 seconds.
    p.clock.set(Start.addSecs(20));
    p.form.Button3->click();
    QVERIFY(noticeShows(p));
    QCOMPARE(timeLeft(p), "This PC powers off in 30 s");
    // Closes the second notice first, so the one seen after the next tick must have been opened by
    // the schedule.
    p.form.PowerOffNotice->btnCancel->click();
    tickAt(p, powerOffAt);
    // The three requests are the click at Start, the click at 20 s and the schedule at 600 s. Only
    // the first two were cancelled.
    QCOMPARE(p.system.shutdowns.size(), 3u);
    QVERIFY(noticeShows(p));
    QCOMPARE(timeLeft(p), "This PC powers off in 30 s");
    QCOMPARE(p.system.cancels, 2);
}

void TestPowerOffNotice::failedCancelKeepsTheNotice()
{
    FakeSystem system;
    // A text here makes the fake system refuse the cancel, and the user is to see that same text.
    system.cancelFailure = QStringLiteral("Cannot cancel the shutdown: Access denied.");
    Program p(system);
    Messages messages;
    p.form.Button3->click();

    p.form.PowerOffNotice->btnCancel->click();
    QCOMPARE(p.system.cancels, 1);
    QCOMPARE(messages.shown, QStringList{system.cancelFailure});
    QVERIFY(noticeShows(p));
    // The countdown keeps running after the failed cancel, since the power-off still stands: 30 -
    // 2 = 28 s.
    tickAt(p, Start.addSecs(2));
    QCOMPARE(timeLeft(p), "This PC powers off in 28 s");
}

void TestPowerOffNotice::refusedRequestOpensNoNotice()
{
    FakeSystem system;
    system.shutdownAccepted = false;
    system.shutdownReports = QStringList{QStringLiteral("Error adjusting process privileges.")};
    Program p(system);
    Messages messages;
    p.form.Button3->click();
    // A tick after the refusal must not open a notice either.
    tickAt(p, Start.addSecs(1));

    // The system's own report comes first, then the general failure message.
    QCOMPARE(messages.shown, (QStringList{"Error adjusting process privileges.", "function failed..."}));
    QVERIFY(!noticeShows(p));
    QCOMPARE(noticesOnScreen(), 0);
}

void TestPowerOffNotice::secondRequestKeepsOneNotice_data()
{
    QTest::addColumn<bool>("keepsPending");
    QTest::addColumn<QString>("shown");
    // The second request comes 10 s after the first. A replaced power-off starts over with 30 s;
    // one that stands still ends 30 s after Start, which leaves 20 s.
    QTest::newRow("new request replaces the pending one") << false << "This PC powers off in 30 s";
    QTest::newRow("pending one stands") << true << "This PC powers off in 20 s";
}

void TestPowerOffNotice::secondRequestKeepsOneNotice()
{
    QFETCH(bool, keepsPending);
    QFETCH(QString, shown);
    FakeSystem system;
    system.keepsPendingShutdown = keepsPending;
    Program p(system);
    Messages messages;
    p.form.Button3->click();
    forms::TPowerOffNotice* first = p.form.PowerOffNotice;

    p.clock.set(Start.addSecs(10));
    p.form.Button3->click();
    // Both clicks reach the system, even when it keeps the pending power-off.
    QCOMPARE(p.system.shutdowns.size(), 2u);
    // Compares pointers: the second request must reuse the same notice object, not open one that
    // looks alike.
    QCOMPARE(p.form.PowerOffNotice, first);
    QCOMPARE(noticesOnScreen(), 1);
    QCOMPARE(timeLeft(p), shown);
    QCOMPARE(messages.shown, QStringList());
}

void TestPowerOffNotice::namesTheMomentTheSystemHolds_data()
{
    QTest::addColumn<bool>("keepsPending");
    QTest::addColumn<int>("heldAfter"); // seconds after the request; -1 where the system tells none
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("moment");
    // The request is made at 14:05:17. Adding the default 30 s gives 14:05:47, the held 37 s give
    // 14:05:54 and the held 12 s give 14:05:29.
    QTest::newRow("system tells none") << false << -1 << "This PC powers off in 30 s"
                                       << "14:05:47";
    // A password typed before the system took the request: the 30 s count from then.
    QTest::newRow("system holds a later moment") << false << 37 << "This PC powers off in 37 s"
                                                 << "14:05:54";
    QTest::newRow("system holds a pending moment") << true << 12 << "This PC powers off in 12 s"
                                                   << "14:05:29";
}

void TestPowerOffNotice::namesTheMomentTheSystemHolds()
{
    QFETCH(bool, keepsPending);
    QFETCH(int, heldAfter);
    QFETCH(QString, shown);
    QFETCH(QString, moment);
    FakeSystem system;
    system.keepsPendingShutdown = keepsPending;
    // `heldAfter` counts from the request, which comes 10 s after Start, hence the sum. With -1
    // the fake system's moment is left as it was.
    if (heldAfter >= 0)
        system.pendingMoment = Start.addSecs(10 + heldAfter);
    Program p(system);
    p.clock.set(Start.addSecs(10));
    p.form.Button3->click();

    QCOMPARE(timeLeft(p), shown);
    // The countdown, the name read by assistive tools and the desktop warning must all follow the
    // same moment.
    const QString name = QAccessible::queryAccessibleInterface(p.form.PowerOffNotice)->text(QAccessible::Name);
    QVERIFY2(name.endsWith(moment), qPrintable(name));
    // value(0) gives an empty string when no warning was recorded, so the check fails instead of
    // reading past the list.
    QVERIFY2(p.system.warnings.value(0).contains(moment), qPrintable(p.system.warnings.value(0)));
}

void TestPowerOffNotice::closesWhenCancelledElsewhere_data()
{
    // Three answers are possible: pending, not pending, and an empty optional when the system
    // cannot tell. Only a definite "not pending" closes the notice.
    QTest::addColumn<std::optional<bool>>("pending");
    QTest::addColumn<bool>("stays");
    QTest::newRow("still pending") << std::optional<bool>(true) << true;
    QTest::newRow("gone") << std::optional<bool>(false) << false;
    QTest::newRow("system cannot tell") << std::optional<bool>() << true;
}

void TestPowerOffNotice::closesWhenCancelledElsewhere()
{
    QFETCH(std::optional<bool>, pending);
    QFETCH(bool, stays);
    Program p;
    p.form.Button3->click();
    // Changed only after the request, so that the next tick is the first to meet this answer.
    p.system.pendingShutdown = pending;

    tickAt(p, Start.addSecs(1));
    QCOMPARE(noticeShows(p), stays);
    // The power-off is already gone or still wanted, so the form must not send a cancel of its
    // own.
    QCOMPARE(p.system.cancels, 0);
}

void TestPowerOffNotice::closingIsNoCancel()
{
    Program p;
    p.form.Button3->click();
    forms::TPowerOffNotice* notice = p.form.PowerOffNotice;
    QVERIFY(notice->lblHint->text().contains(QStringLiteral("does not cancel the power-off")));

    // Escape must leave the notice open. Only an explicit close hides it, and neither one reaches
    // the system as a cancel.
    QTest::keyClick(notice, Qt::Key_Escape);
    QVERIFY(noticeShows(p));
    notice->close();
    QVERIFY(!noticeShows(p));
    QCOMPARE(p.system.cancels, 0);
}

void TestPowerOffNotice::closingTheMainWindowEndsTheProgram()
{
    Program p;
    p.form.show();
    p.form.Button3->click();
    // The event loop ends once the main window closes, whatever else is open.
    bool ended = true;
    // Queued, because the event loop has not started yet; the close then runs inside exec().
    QTimer::singleShot(0, &p.form, &QWidget::close);
    QTimer::singleShot(5000, qApp, [&ended] {
        ended = false;
        QCoreApplication::quit();
    });
    // The notice has to be open at this point, since the case under test is a second visible
    // window left behind when the main one closes.
    QVERIFY(noticeShows(p));
    QApplication::exec();
    QVERIFY(ended);
}

void TestPowerOffNotice::desktopWarningFollowsEachRequest()
{
    Program p;
    // Formats the time with the form's own settings, so the expected text follows the locale in
    // which the test runs.
    const auto at = [&](const QDateTime& moment) {
        return core::DateTimeToString(p.form.formatSettings().LongTimeFormat, core::DateTimeToTDateTime(moment),
                                      p.form.formatSettings());
    };
    p.form.Button3->click();
    // The recorded warning holds the moment and the seconds before the "|" and the notice's
    // message after it.
    QCOMPARE(p.system.warnings, QStringList{"This PC powers off at " + at(Start.addSecs(30)) + " (in 30 s)|" + Notice});
    QVERIFY(p.system.warningShows);

    // A second request puts up the new time; a refused one puts up nothing.
    p.clock.set(Start.addSecs(10));
    p.form.Button3->click();
    QCOMPARE(p.system.warnings.size(), 2);
    // The second request at 10 s moves the power-off to Start + 40 s, and the warning again says
    // 30 s because it counts from that request.
    QCOMPARE(p.system.warnings.last(), "This PC powers off at " + at(Start.addSecs(40)) + " (in 30 s)|" + Notice);
    p.system.shutdownAccepted = false;
    Messages messages;
    p.form.Button3->click();
    QCOMPARE(p.system.warnings.size(), 2);
    QCOMPARE(messages.shown, QStringList{"function failed..."});

    // Its action cancels as the notice's button does.
    p.system.warningCancel();
    // The cancel reaches the system once, and both the notice and the desktop warning go with it.
    QCOMPARE(p.system.cancels, 1);
    QVERIFY(!noticeShows(p));
    QVERIFY(!p.system.warningShows);
}

void TestPowerOffNotice::desktopWarningGoesWithThePowerOff_data()
{
    // The test takes this text apart by its start and its end, so "closed, elsewhere" both closes
    // the notice and lets the power-off vanish. A new row must keep to these words.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("goes");
    QTest::newRow("cancelled with the notice's button") << "button" << true;
    QTest::newRow("cancelled elsewhere") << "elsewhere" << true;
    QTest::newRow("notice closed, then cancelled elsewhere") << "closed, elsewhere" << true;
    QTest::newRow("cancel refused") << "refused" << false;
    QTest::newRow("notice closed, power-off still pending") << "closed" << false;
}

void TestPowerOffNotice::desktopWarningGoesWithThePowerOff()
{
    QFETCH(QString, how);
    QFETCH(bool, goes);
    Program p;
    Messages messages;
    // The system says "pending" from the beginning, so a warning that disappears at the later tick
    // can only be due to the step chosen by `how`.
    p.system.pendingShutdown = true;
    p.form.Button3->click();
    if (how.startsWith(u"closed"))
        p.form.PowerOffNotice->close();
    if (how.endsWith(u"elsewhere"))
        p.system.pendingShutdown = false;
    // Has to be set before the click below, which is where the cancel is tried.
    if (how == u"refused")
        p.system.cancelFailure = QStringLiteral("Cannot cancel the shutdown: Access denied.");
    if (how == u"button" || how == u"refused")
        p.form.PowerOffNotice->btnCancel->click();
    // This tick is where a cancel made elsewhere is noticed, and that must work even after the
    // notice has been closed.
    tickAt(p, Start.addSecs(2));
    QCOMPARE(p.system.warningShows, !goes);
    // The exact count matters: after the button has closed the warning, the tick must not close it
    // a second time.
    QCOMPARE(p.system.warningCloses, goes ? 1 : 0);
}

void TestPowerOffNotice::screenReadersMeetAnAlertNamedByTheMoment()
{
    Program p;
    // The request falls at 14:05:17, so the power-off is due at 14:05:47, the time looked for in
    // the name.
    p.clock.set(Start.addSecs(10));
    p.form.Button3->click();
    forms::TPowerOffNotice* notice = p.form.PowerOffNotice;
    QVERIFY(notice);
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(notice);
    QVERIFY(read);
    QCOMPARE(read->role(), QAccessible::AlertMessage);
    // Named by the moment, not the countdown, so the name stands still while the seconds run.
    const QString name = read->text(QAccessible::Name);
    QVERIFY2(name.startsWith("This PC powers off at ") && name.contains("14:05:47"), qPrintable(name));
    // The message and what closing means are said once, by the labels read with the alert: no description
    // repeats them.
    QCOMPARE(read->text(QAccessible::Description), QString());
    // Gathers the names of the direct children with a static text role, which is what a screen
    // reader reads along with the alert.
    QStringList labels;
    for (int i = 0; i < read->childCount(); ++i)
        if (read->child(i)->role() == QAccessible::StaticText)
            labels << read->child(i)->text(QAccessible::Name);
    QVERIFY2(labels.contains(Notice), qPrintable(labels.join(" | ")));
    QVERIFY2(labels.contains("Closing this notice does not cancel the power-off."), qPrintable(labels.join(" | ")));
    // Two seconds after the request the countdown has moved on, but the accessible name must still
    // be the one read before.
    tickAt(p, Start.addSecs(12));
    QCOMPARE(read->text(QAccessible::Name), name);

    // A second request brings the same notice back, still an alert.
    p.clock.set(Start.addSecs(14));
    p.form.Button3->click();
    QCOMPARE(noticesOnScreen(), 1);
    // The interface is asked for again instead of using `read`, so the role is checked on the
    // notice as it stands after the second request.
    QCOMPARE(QAccessible::queryAccessibleInterface(p.form.PowerOffNotice)->role(), QAccessible::AlertMessage);
}

QTEST_MAIN(TestPowerOffNotice)
#include "tst_poweroffnotice.moc"
