// The shutdown request through logind mocked on a private bus (python3-dbusmock): the steps, their messages and their
// order, and what a real logind cannot be made to do here: be missing, hang, answer "na" or fail to answer. The real
// logind and polkit are met in tests/e2e/test_logind.py.
#include "system/linux/LinuxSystem.h"

#include "forms/Dialogs.h"
#include "forms/Unit1.h"
#include "support/Fakes.h"
#include "support/PrivateBus.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using testing::DBusMock;
using testing::PrivateBus;

namespace {

// The bus name the mock is started under, followed by the object path and interface the tests call
// it through.
const QString Login = QStringLiteral("org.freedesktop.login1");
const QString LoginPath = QStringLiteral("/org/freedesktop/login1");
const QString Manager = QStringLiteral("org.freedesktop.login1.Manager");
// Handed over with each request; accepted() reads it back from logind's WallMessage property.
const QString Notice = QStringLiteral("you have to shutdown");
// The texts the request reports, compared whole: Token when no logind is on the bus, Privilege
// when CanPowerOff answers "na", fails or hangs, Adjusting when it answers "no".
const QString Token = QStringLiteral("Cannot open process token.");
const QString Privilege = QStringLiteral("Cannot find privilege value.");
const QString Adjusting = QStringLiteral("Error adjusting process privileges.");
// Comes from the window, not from TimedShutDown: a refused request is told by its answer alone,
// and the form then shows this text.
const QString Failed = QStringLiteral("function failed...");

// logind's ScheduledShutdown property as read by scheduled(): kind is "poweroff" or "reboot", or
// empty when nothing is scheduled, and usec counts microseconds since the epoch.
struct Scheduled {
    QString kind;
    qint64 usec = 0;
};

} // namespace

// One private bus serves the whole run, while each test starts its own logind mock on it or leaves
// it out to play a machine without logind. The requests go through a real LinuxSystem on that bus,
// and the results are read back from the mock's properties and its record of calls.
class TestPowerOff : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void accepted_data();
    void accepted();
    void failures_data();
    void failures();
    void authorizesBeforeTheMoment_data();
    void authorizesBeforeTheMoment();
    void hungLogindIsGivenUpOnWhileTheWindowLives();
    void cancel_data();
    void cancel();
    void sleepRecordTellsNothingOfAShutdown();
    void buttonReportsInOrder();
    void scheduleFiresWhileAFailureIsOpen();

private:
    // Parameters are JSON that changes how the mock behaves. On false m_logind stays set, so the
    // caller can still read its error().
    bool startLogind(const QString& parameters = {});
    // This and the two readers below go through m_logind without a check, so startLogind() has to
    // come first.
    QVariant property(const QString& name) const;
    Scheduled scheduled() const;
    int callsOf(const QString& method) const;

    // Declared before the mock, so it is destroyed after it: the mock is built on a reference to
    // this bus.
    std::unique_ptr<PrivateBus> m_bus;
    std::unique_ptr<DBusMock> m_logind;
};

void TestPowerOff::initTestCase()
{
    // A failure here makes Qt Test skip all the test functions, so they can rely on a running bus.
    m_bus = std::make_unique<PrivateBus>();
    if (!m_bus->start())
        QFAIL(qPrintable(m_bus->error()));
}

void TestPowerOff::cleanup()
{
    // Runs after each data row too. A logind left on the bus would answer in the "no logind" rows,
    // which count on its name being absent.
    m_logind.reset();
    // The hook set by buttonReportsInOrder() refers to a local list of that test, and
    // scheduleFiresWhileAFailureIsOpen() needs real boxes, so it must not outlive its test.
    forms::setShowMessageHook({});
}

bool TestPowerOff::startLogind(const QString& parameters)
{
    m_logind = std::make_unique<DBusMock>(*m_bus, Login, testing::dbusTestDir() + "/logind_nolvar.py", parameters);
    return m_logind->start();
}

QVariant TestPowerOff::property(const QString& name) const
{
    // Get wraps the value in a D-Bus variant, which is taken off here. If the call fails, the cast
    // gives an empty variant, and the callers see an empty string or false.
    const QDBusMessage reply = m_logind->call(LoginPath, "org.freedesktop.DBus.Properties", "Get", {Manager, name});
    return qvariant_cast<QDBusVariant>(reply.arguments().value(0)).variant();
}

Scheduled TestPowerOff::scheduled() const
{
    Scheduled result;
    // The property is a structure with no registered Qt type, so it arrives undecoded and is taken
    // apart by hand, in the order of its members: the string, then the number.
    const QDBusArgument arg = property("ScheduledShutdown").value<QDBusArgument>();
    arg.beginStructure();
    // D-Bus sends an unsigned 64-bit number and the read must use that very type; it is made
    // signed afterwards, to be compared with Qt's signed milliseconds.
    quint64 usec = 0;
    arg >> result.kind >> usec;
    arg.endStructure();
    result.usec = static_cast<qint64>(usec);
    return result;
}

int TestPowerOff::callsOf(const QString& method) const
{
    // The mock answers with an array of structures, one for each recorded call of the method: a
    // time stamp and the arguments.
    const QDBusMessage reply = m_logind->call(LoginPath, "org.freedesktop.DBus.Mock", "GetMethodCalls", {method});
    const QDBusArgument calls = reply.arguments().value(0).value<QDBusArgument>();
    int count = 0;
    calls.beginArray();
    while (!calls.atEnd()) {
        calls.beginStructure();
        quint64 when = 0;
        QVariantList args;
        // Both values are read only to move past them; the structures are what is counted.
        calls >> when >> args;
        calls.endStructure();
        ++count;
    }
    calls.endArray();
    return count;
}

void TestPowerOff::accepted_data()
{
    QTest::addColumn<bool>("reboot");
    QTest::addColumn<QString>("kind");
    QTest::newRow("power off") << false << "poweroff";
    QTest::newRow("restart") << true << "reboot";
}

void TestPowerOff::accepted()
{
    QFETCH(bool, reboot);
    QFETCH(QString, kind);
    QVERIFY2(startLogind(), qPrintable(m_logind->error()));
    // The system gets its connection from this function, so the request reaches the mock and not
    // the machine's own logind.
    os::nix::LinuxSystem system([this] { return m_bus->connection(); });

    QStringList reports;
    // The moment is picked somewhere inside the call, so the clock is read on both sides. With
    // before at 1000 ms and a delay of 30 s, the earliest moment allowed is 31000 ms, or 31000000
    // in logind's microseconds.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const os::ShutDownAnswer answer =
        system.TimedShutDown(os::LocalComputer, Notice, 30, true, reboot, [&](const QString& m) { reports << m; });
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    QVERIFY(answer.accepted);
    // logind keeps one schedule, whose moment it tells.
    QVERIFY(!answer.keptPending);
    QCOMPARE(reports, QStringList());
    const Scheduled s = scheduled();
    QCOMPARE(s.kind, kind);
    QVERIFY(s.usec >= (before + 30000) * 1000 && s.usec <= (after + 30000) * 1000);
    // The answer carries the moment logind holds, cut to whole milliseconds.
    QCOMPARE(answer.moment, QDateTime::fromMSecsSinceEpoch(qint64(s.usec / 1000)));
    QCOMPARE(property("WallMessage").toString(), Notice);
    QCOMPARE(property("EnableWallMessages").toBool(), true);
    // The permission asked about must fit the action: a restart asks CanReboot, a power-off
    // CanPowerOff.
    QCOMPARE(callsOf(reboot ? "CanReboot" : "CanPowerOff"), 1);
    // The request is only scheduled; either of these calls would act at once.
    QCOMPARE(callsOf("PowerOff"), 0);
    QCOMPARE(callsOf("Reboot"), 0);
}

void TestPowerOff::failures_data()
{
    QTest::addColumn<QString>("parameters"); // null: no logind on the bus
    QTest::addColumn<QString>("computer");
    QTest::addColumn<QStringList>("reports");
    QTest::addColumn<bool>("accepted");

    // A refused or failed permission check is reported but does not end the request: the schedule
    // is still asked for, and here accepted.
    QTest::newRow("CanPowerOff na") << R"({"CanPowerOff": "na"})" << QString() << QStringList{Privilege} << true;
    QTest::newRow("CanPowerOff no") << R"({"CanPowerOff": "no"})" << QString() << QStringList{Adjusting} << true;
    QTest::newRow("CanPowerOff fails") << R"({"CanPowerOffError": true})" << QString() << QStringList{Privilege}
                                       << true;
    QTest::newRow("challenge passes") << R"({"CanPowerOff": "challenge"})" << QString() << QStringList() << true;
    // The null string, unlike "{}", keeps the mock from being started.
    QTest::newRow("no logind") << QString() << QString() << QStringList{Token} << false;
    // A refused schedule adds no report of its own; the caller learns of it from accepted being
    // false.
    QTest::newRow("schedule refused") << R"({"ScheduleShutdownError": "Access denied"})" << QString() << QStringList()
                                      << false;
    QTest::newRow("privilege refused, then the schedule")
        << R"({"CanPowerOff": "no", "ScheduleShutdownError": "Access denied"})" << QString() << QStringList{Adjusting}
        << false;
    // logind runs here although it should not be asked, so that failures() can count zero schedule
    // calls.
    QTest::newRow("another machine") << "{}"
                                     << R"(\\computername)" << QStringList() << false;
}

void TestPowerOff::failures()
{
    QFETCH(QString, parameters);
    QFETCH(QString, computer);
    QFETCH(QStringList, reports);
    QFETCH(bool, accepted);

    // Tested with isNull(), since a null string alone stands for a missing logind.
    const bool withLogind = !parameters.isNull();
    if (withLogind)
        QVERIFY2(startLogind(parameters), qPrintable(m_logind->error()));
    os::nix::LinuxSystem system([this] { return m_bus->connection(); });

    // Each report is read before the next step: nothing has been scheduled while it is shown.
    QStringList seen;
    // Summed over the reports, so one schedule call made too early shows at whichever report it
    // precedes. With no logind there is nothing to count and it stays 0.
    int scheduledBeforeReport = 0;
    const os::ShutDownAnswer answer = system.TimedShutDown(computer, Notice, 30, true, false, [&](const QString& m) {
        seen << m;
        if (withLogind)
            scheduledBeforeReport += callsOf("ScheduleShutdown");
    });
    QCOMPARE(answer.accepted, accepted);
    // A refused request must not leave a moment that a caller could take for a real one.
    if (!accepted)
        QCOMPARE(answer.moment, std::nullopt);
    QCOMPARE(seen, reports);
    QCOMPARE(scheduledBeforeReport, 0);
    if (withLogind) {
        // A refused call counts as well, so this is 1 even where logind answers "Access denied". A
        // named computer is turned away before logind is asked.
        QCOMPARE(callsOf("ScheduleShutdown"), computer.isEmpty() ? 1 : 0);
        QCOMPARE(callsOf("PowerOff"), 0);
        // After a refusal the kind must be empty: nothing may be left scheduled behind the
        // caller's back.
        QCOMPARE(scheduled().kind, accepted ? "poweroff" : "");
    }
}

void TestPowerOff::authorizesBeforeTheMoment_data()
{
    QTest::addColumn<QString>("canPowerOff");
    QTest::addColumn<int>("fromMs"); // the least the moment lies after the request, past its 30 s
    QTest::addColumn<int>("toMs");   // the most
    // polkit takes 2 s to answer, as a user typing a password: the 30 s count from the answer.
    QTest::newRow("challenge: polkit asked first") << "challenge" << 2000 << 3000;
    QTest::newRow("yes: polkit not asked") << "yes" << 0 << 1000;
}

void TestPowerOff::authorizesBeforeTheMoment()
{
    QFETCH(QString, canPowerOff);
    QFETCH(int, fromMs);
    QFETCH(int, toMs);
    // Gives, for example, {"CanPowerOff": "challenge"}.
    QVERIFY2(startLogind(QStringLiteral(R"({"CanPowerOff": "%1"})").arg(canPowerOff)), qPrintable(m_logind->error()));
    // A template that comes with python3-dbusmock, named without a path, unlike the tests' own
    // logind_nolvar.py.
    DBusMock polkit(*m_bus, QStringLiteral("org.freedesktop.PolicyKit1"), QStringLiteral("polkitd"));
    QVERIFY2(polkit.start(), qPrintable(polkit.error()));
    polkit.call(QStringLiteral("/org/freedesktop/PolicyKit1/Authority"), QStringLiteral("org.freedesktop.DBus.Mock"),
                QStringLiteral("SetDelay"), {2.0});
    os::nix::LinuxSystem system([this] { return m_bus->connection(); });

    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const os::ShutDownAnswer answer =
        system.TimedShutDown(os::LocalComputer, Notice, 30, true, false, [](const QString&) {});
    QVERIFY(answer.accepted);
    // How far the moment lies past request time plus 30 s. If polkit answers 2000 ms after before,
    // the moment is before + 32000 and this gives 2000; had the delay been counted from the
    // request, it would be near 0 and the challenge row would fail.
    const qint64 after = scheduled().usec / 1000 - 30000 - before;
    QVERIFY2(after >= fromMs && after < toMs, qPrintable(QString::number(after)));
    QCOMPARE(answer.moment, QDateTime::fromMSecsSinceEpoch(scheduled().usec / 1000));
}

void TestPowerOff::hungLogindIsGivenUpOnWhileTheWindowLives()
{
    QVERIFY2(startLogind(R"({"Hung": true})"), qPrintable(m_logind->error()));
    os::nix::LinuxSystem system([this] { return m_bus->connection(); });
    int ticks = 0;
    QTimer ticker;
    // Ticks are counted only while events are processed, so they show whether TimedShutDown blocks
    // the thread while it waits.
    connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
    ticker.start(100);

    QStringList reports;
    QElapsedTimer took;
    took.start();
    const os::ShutDownAnswer answer =
        system.TimedShutDown(os::LocalComputer, Notice, 30, true, false, [&](const QString& m) { reports << m; });
    // Each call gives up after its second; meanwhile the window's timers go on.
    QVERIFY2(took.elapsed() < 5000, qPrintable(QString::number(took.elapsed())));
    QVERIFY(!answer.accepted);
    // One report for two calls given up on: the unanswered permission check is reported, while the
    // unanswered schedule shows as not accepted.
    QCOMPARE(reports, QStringList{Privilege});
    // Five ticks may be missing. After 2000 ms at least 15 of about 20 must have come; a blocking
    // wait would leave next to none.
    QVERIFY2(ticks >= took.elapsed() / 100 - 5, qPrintable(QString::number(ticks)));
}

void TestPowerOff::cancel_data()
{
    QTest::addColumn<QString>("parameters"); // null: no logind on the bus
    QTest::addColumn<bool>("requested");
    QTest::addColumn<QString>("failure"); // empty: cancelled
    QTest::addColumn<QString>("leftScheduled");

    QTest::newRow("after an accepted request") << "{}" << true << QString() << QString();
    QTest::newRow("nothing pending") << "{}" << false << QString() << QString();
    // The service's own error text follows the fixed beginning, with a full stop added, and the
    // power-off stays scheduled.
    QTest::newRow("refused") << R"({"CancelScheduledShutdownError": "Interactive authentication required"})" << true
                             << "Cannot cancel the shutdown: Interactive authentication required."
                             << "poweroff";
    // Only the beginning is given, because the rest is the bus's own wording; cancel() compares
    // with startsWith() for this reason.
    QTest::newRow("no logind") << QString() << false << "Cannot cancel the shutdown: " << QString();
}

void TestPowerOff::cancel()
{
    QFETCH(QString, parameters);
    QFETCH(bool, requested);
    QFETCH(QString, failure);
    QFETCH(QString, leftScheduled);

    const bool withLogind = !parameters.isNull();
    if (withLogind)
        QVERIFY2(startLogind(parameters), qPrintable(m_logind->error()));
    os::nix::LinuxSystem system([this] { return m_bus->connection(); });
    if (requested) {
        QVERIFY(system.TimedShutDown(os::LocalComputer, Notice, 30, true, false, [](const QString&) {}).accepted);
        // Three answers are possible: true for pending, false for nothing pending, and nullopt
        // when it cannot be told.
        QCOMPARE(system.shutDownPending(), std::optional<bool>(true));
    }

    const QString answer = system.CancelShutDown();
    // An empty answer means success, so when no failure is expected it must be exactly empty.
    QVERIFY2(failure.isEmpty() ? answer.isEmpty() : answer.startsWith(failure), qPrintable(answer));
    if (withLogind) {
        // logind is asked to cancel even when this system has requested nothing, as in the
        // "nothing pending" row.
        QCOMPARE(callsOf("CancelScheduledShutdown"), 1);
        QCOMPARE(scheduled().kind, leftScheduled);
        QCOMPARE(system.shutDownPending(), std::optional<bool>(!leftScheduled.isEmpty()));
        QCOMPARE(callsOf("PowerOff"), 0);
    } else {
        // Without logind nobody can say whether a shutdown is pending, so the answer must not be
        // false.
        QCOMPARE(system.shutDownPending(), std::nullopt);
    }
}

void TestPowerOff::sleepRecordTellsNothingOfAShutdown()
{
    // When a sleep begins, logind drops a scheduled power-off and shows ("suspend", 0) in its place, also after
    // waking: that is neither a power-off pending nor one known to be gone. The window hears of the sleep itself.
    QVERIFY2(startLogind(), qPrintable(m_logind->error()));
    os::nix::LinuxSystem system([this] { return m_bus->connection(); }, {}, QProcessEnvironment(), {},
                                [this] { return m_bus->connection(); });
    QStringList heard;
    system.watchSleep(
        [&heard](bool asleep) { heard << (asleep ? QStringLiteral("asleep") : QStringLiteral("awake")); });
    // Registering a watcher alone connects to no bus, as nothingHeldAsksNoBus() in
    // tst_sleepinhibitors.cpp shows; a reason has to be held for the sleep to be heard of.
    system.keepAwake(QStringLiteral("Power-off scheduled for 3:00:00 AM 12/29/26"));
    QVERIFY(system.TimedShutDown(os::LocalComputer, Notice, 30, true, false, [](const QString&) {}).accepted);
    QCOMPARE(system.shutDownPending(), std::optional<bool>(true));
    // D-Bus does not keep signals for late subscribers, so a Sleep sent before the subscription is
    // in place would be lost.
    QTest::qWait(200); // the watch is set up
    m_logind->call(LoginPath, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("Sleep"));
    QTRY_COMPARE(heard, QStringList{"asleep"});
    // Checked only after "asleep" was heard, so the mock has gone to sleep by then. False would
    // claim that the power-off is known to be gone.
    QCOMPARE(system.shutDownPending(), std::nullopt);
    m_logind->call(LoginPath, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("Wake"));
    QTRY_COMPARE(heard, (QStringList{"asleep", "awake"}));
    QCOMPARE(system.shutDownPending(), std::nullopt);
    // Asked again, it is pending again.
    const os::ShutDownAnswer again =
        system.TimedShutDown(os::LocalComputer, Notice, 20, true, false, [](const QString&) {});
    QVERIFY(again.accepted && again.moment);
    QCOMPARE(system.shutDownPending(), std::optional<bool>(true));
    // The schedule vanished through the sleep alone; the system itself sent no cancel at any
    // point.
    QCOMPARE(callsOf("CancelScheduledShutdown"), 0);
    system.keepAwake({});
}

void TestPowerOff::buttonReportsInOrder()
{
    // The real window with the real system layer: each failure in its box, then "function failed...".
    testing::FakeClock clock(QDateTime(QDate(2026, 12, 13), QTime(14, 5, 7)));
    // No logind runs yet, so the first click meets a bus without it.
    os::nix::LinuxSystem system([this] { return m_bus->connection(); });
    TForm1 form(system, clock);
    QStringList boxes;
    // Takes the place of the message box: the text is noted and the click goes on without waiting
    // for a user.
    forms::setShowMessageHook([&](const QString& m) { boxes << m; });

    form.Button3->click();
    QCOMPARE(boxes, (QStringList{Token, Failed}));

    boxes.clear();
    // logind appears while the same window and system live on, so the second click also shows that
    // its earlier absence is not remembered.
    QVERIFY2(startLogind(R"({"CanPowerOff": "no"})"), qPrintable(m_logind->error()));
    form.Button3->click();
    // No "function failed..." this time: the privilege was refused, yet the schedule was accepted.
    QCOMPARE(boxes, QStringList{Adjusting});
    QCOMPARE(scheduled().kind, "poweroff");
}

void TestPowerOff::scheduleFiresWhileAFailureIsOpen()
{
    QVERIFY2(startLogind(R"({"ScheduleShutdownError": "Access denied"})"), qPrintable(m_logind->error()));
    const QDateTime start(QDate(2026, 12, 13), QTime(14, 5, 7));
    testing::FakeClock clock(start);
    os::nix::LinuxSystem system([this] { return m_bus->connection(); });
    TForm1 form(system, clock);
    // Ten seconds ahead on the fake clock, 14:05:17, which does not move until the watcher sets
    // it.
    const QDateTime moment = start.addSecs(10);
    // The time and the date of the schedule come from two separate pickers; both must be set to
    // make up the one moment.
    form.DateTimePicker5->setTimePart(moment.time());
    form.DateTimePicker6->setDatePart(moment.date());
    form.show();

    // Real boxes: the first "function failed..." is still open when the schedule fires.
    int mostOpen = 0;
    bool fired = false;
    QTimer watcher;
    // click() does not return while its box is open, so the boxes are watched from a timer, which
    // the box's own event loop keeps running.
    connect(&watcher, &QTimer::timeout, this, [&] {
        QList<QMessageBox*> open;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                open << box;
        // The most boxes seen at once. It stays at 2 after they close, which tells the last branch
        // that both have been met.
        mostOpen = std::max(mostOpen, int(open.size()));
        // First step: the button's box stands alone. The flag makes the schedule fire once, though
        // this slot runs every 20 ms.
        if (open.size() == 1 && !fired) {
            QCOMPARE(open[0]->text(), Failed);
            fired = true;
            clock.set(moment);
            // From its own event: a timer's slot is not entered again while it runs, and the tick opens a box.
            QTimer::singleShot(0, &form, &TForm1::Timer5Timer);
        } else if (!open.isEmpty() && open.size() == mostOpen && mostOpen == 2) {
            // Second step: both boxes are open together. They carry the same text, so the order in
            // which Qt lists them does not matter.
            QCOMPARE(open[0]->text(), Failed);
            QCOMPARE(open[1]->text(), Failed);
            for (QMessageBox* box : open)
                box->accept();
        } else if (open.size() == 1 && fired && mostOpen == 2) {
            // Last step: a box still open after the two were met is closed, since click() cannot
            // return before that.
            open[0]->accept();
        }
    });
    watcher.start(20);
    // Returns once the boxes are closed, so the checks below see the final values.
    form.Button3->click();

    QVERIFY(fired);
    QCOMPARE(mostOpen, 2);
    // One request from the button and one from the schedule: the open box did not swallow the
    // second.
    QCOMPARE(callsOf("ScheduleShutdown"), 2);
}

QTEST_MAIN(TestPowerOff)
#include "tst_poweroff.moc"
