// What the PC is kept awake by, against mocks of the session's deciders and logind on a private bus
// (python3-dbusmock): which decider is asked, with what, and that everything is given back; and what a missing,
// refusing or hung service leaves. The real deciders are met in the end-to-end tests.
#include "system/linux/KeepAwake.h"
#include "system/linux/LinuxSystem.h"

#include "support/PrivateBus.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryFile>
#include <QTest>

#include <unistd.h>

using os::nix::KeepAwake;
using testing::DBusMock;
using testing::PrivateBus;

namespace {

const QString Login = QStringLiteral("org.freedesktop.login1");
const QString LoginPath = QStringLiteral("/org/freedesktop/login1");
const QString SessionManager = QStringLiteral("org.gnome.SessionManager");
const QString PowerManagement = QStringLiteral("org.freedesktop.PowerManagement");
// Passed to hold() and expected back word for word as the reason in the services' lists.
const QString Reason = QStringLiteral("Power-off scheduled for 3:00:00 AM 12/29/26");
// The interface for steering the mocks, beside the real interfaces they imitate.
const QString Mock = QStringLiteral("org.freedesktop.DBus.Mock");

// What a service holds, each as "what|who|why|mode" (logind) or "application|reason|flags" (the others), sorted.
QStringList rows(const QDBusMessage& reply, int fields)
{
    // Turns a reply holding an array of structures into text, one row for each structure, so a
    // failed comparison prints readable holds.
    QStringList result;
    const QDBusArgument array = reply.arguments().value(0).value<QDBusArgument>();
    array.beginArray();
    while (!array.atEnd()) {
        array.beginStructure();
        QStringList row;
        for (int i = 0; i < fields; ++i) {
            // Reading a member also moves on to the next, so this takes the first members in
            // order, as many as fields says.
            QVariant value = array.asVariant();
            row << value.toString();
        }
        // logind's uid and pid.
        while (!array.atEnd())
            array.asVariant();
        array.endStructure();
        result << row.join(u'|');
    }
    array.endArray();
    // Services need not list their holds in a fixed order. Expected lists must be written sorted
    // as well: "idle|..." before "sleep|...".
    result.sort();
    return result;
}

// Standard error, read back: what the object under test says there while this lives.
class StandardError {
public:
    // Swaps the file descriptor rather than a stream object, so whatever the process writes to
    // standard error lands in the file.
    StandardError()
    {
        m_file.open();
        // Text buffered before the swap is sent to the old target first; otherwise it would turn
        // up among the captured lines.
        std::fflush(stderr);
        // Keeps a second handle on the real standard error, the only way back once dup2 has
        // replaced it.
        m_saved = dup(STDERR_FILENO);
        dup2(m_file.handle(), STDERR_FILENO);
    }
    // A failed check leaves the test early, perhaps before lines() was called; standard error must
    // come back then too.
    ~StandardError() { restore(); }
    // Ends the capture: what is written after this call goes to the real standard error again.
    QStringList lines()
    {
        restore();
        // Opened anew by name, to read from the start: the handle in m_file shares its position
        // with the redirected descriptor, which stands at the end of what was written.
        QFile file(m_file.fileName());
        file.open(QIODevice::ReadOnly);
        return QString::fromLocal8Bit(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    void restore()
    {
        // Both lines() and the destructor come here; -1 marks that the descriptor was already put
        // back, so the second call does nothing.
        if (m_saved < 0)
            return;
        // Must come before the swap back, while the descriptor still points to the file, or
        // buffered lines would miss it.
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

} // namespace

// Each test starts just the services its case needs, and a mock left null stands for one that is
// not there. KeepAwake takes two connections, and both are answered with the same private bus, so
// the session's deciders and logind can be mocked side by side. What is held is read from the
// services themselves, not only from KeepAwake's own word.
class TestSleepInhibitors : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void eachDesktopsDecider_data();
    void eachDesktopsDecider();
    void aNewReasonReplacesTheOld();
    void sleepIsToldAndWaitsForItsWatcher();
    void refusedOrMissingSaysSoOnce_data();
    void refusedOrMissingSaysSoOnce();
    void hungManagerFreezesNothing();
    void nothingHeldAsksNoBus();

private:
    // Fills the given member, which stays set even on failure, and gives true once the service
    // runs.
    bool start(std::unique_ptr<DBusMock>& mock, const QString& name, const QString& file,
               const QString& parameters = {});
    QStringList logindLocks() const;
    QStringList held(const std::unique_ptr<DBusMock>& mock, const QString& path) const;

    // Declared before the mocks, so it is destroyed after them: each is built on a reference to
    // this bus.
    std::unique_ptr<PrivateBus> m_bus;
    std::unique_ptr<DBusMock> m_logind;
    std::unique_ptr<DBusMock> m_sessionManager;
    std::unique_ptr<DBusMock> m_powerManagement;
};

void TestSleepInhibitors::initTestCase()
{
    m_bus = std::make_unique<PrivateBus>();
    if (!m_bus->start())
        QFAIL(qPrintable(m_bus->error()));
}

void TestSleepInhibitors::cleanup()
{
    // The decider is chosen by which service is on the bus. A session manager left over from the
    // GNOME row would be there in the KDE row as well.
    m_logind.reset();
    m_sessionManager.reset();
    m_powerManagement.reset();
}

bool TestSleepInhibitors::start(std::unique_ptr<DBusMock>& mock, const QString& name, const QString& file,
                                const QString& parameters)
{
    mock = std::make_unique<DBusMock>(*m_bus, name, file, parameters);
    if (mock->start())
        return true;
    // QVERIFY prints only the expression that failed, so the mock's own error is written out here.
    qWarning("%s", qPrintable(mock->error()));
    return false;
}

QStringList TestSleepInhibitors::logindLocks() const
{
    // Four fields are kept: what, who, why and mode; rows() skips the two numbers that follow.
    return rows(
        m_logind->call(LoginPath, QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("ListInhibitors")),
        4);
}

QStringList TestSleepInhibitors::held(const std::unique_ptr<DBusMock>& mock, const QString& path) const
{
    // A service that was not started holds nothing, so callers can compare all of them whichever
    // desktop is played.
    return mock ? rows(mock->call(path, Mock, QStringLiteral("Held")), 3) : QStringList();
}

void TestSleepInhibitors::eachDesktopsDecider_data()
{
    QTest::addColumn<QString>("desktop"); // which decider runs
    QTest::addColumn<QString>("holder");
    QTest::addColumn<QStringList>("sessionManagerHolds");
    QTest::addColumn<QStringList>("powerManagementHolds");
    QTest::addColumn<QStringList>("logindHolds");

    // Expected in each row: the delay lock is taken from logind whichever service holds the PC
    // awake.
    const QString delay = "sleep|Nolvar|" + Reason + "|delay";
    // The suspend flag alone: the idle flag (8) would keep the screen from locking.
    QTest::newRow("GNOME: the session manager")
        << "gnome" << SessionManager << QStringList{"nolvar|" + Reason + "|4"} << QStringList() << QStringList{delay};
    QTest::newRow("KDE, Xfce: PowerManagement")
        << "kde" << PowerManagement << QStringList() << QStringList{"Nolvar|" + Reason + "|0"} << QStringList{delay};
    // Never a blocking sleep lock: from systemd 257 on it would bind the user's own Suspend too.
    QTest::newRow("neither: logind's idle action")
        << "none"
        << "logind" << QStringList() << QStringList() << QStringList{"idle|Nolvar|" + Reason + "|block", delay};
}

void TestSleepInhibitors::eachDesktopsDecider()
{
    QFETCH(QString, desktop);
    QFETCH(QString, holder);
    QFETCH(QStringList, sessionManagerHolds);
    QFETCH(QStringList, powerManagementHolds);
    QFETCH(QStringList, logindHolds);

    // The template that comes with python3-dbusmock, enough for inhibitors; the two deciders below
    // are the tests' own files.
    QVERIFY(start(m_logind, Login, QStringLiteral("logind")));
    if (desktop == u"gnome")
        QVERIFY(start(m_sessionManager, SessionManager, testing::dbusTestDir() + "/session_manager_nolvar.py"));
    if (desktop == u"kde")
        QVERIFY(start(m_powerManagement, PowerManagement, testing::dbusTestDir() + "/power_management_nolvar.py"));

    const QString smPath = QStringLiteral("/org/gnome/SessionManager");
    const QString pmPath = QStringLiteral("/org/freedesktop/PowerManagement/Inhibit");
    {
        KeepAwake keeper([this] { return m_bus->connection(); }, [this] { return m_bus->connection(); });
        keeper.hold(Reason);
        // hold() does not wait for the services, so the result is polled while the event loop
        // brings in their answers.
        QTRY_COMPARE(keeper.idleHolder(), holder);
        // The delay lock is a request of its own, answered apart from the idle hold, so it needs
        // its own wait.
        QTRY_VERIFY(keeper.delaysSleep());
        QCOMPARE(held(m_sessionManager, smPath), sessionManagerHolds);
        QCOMPARE(held(m_powerManagement, pmPath), powerManagementHolds);
        QTRY_COMPARE(logindLocks(), logindHolds);

        // Given back: nothing held anywhere.
        keeper.hold({});
        // KeepAwake forgets its holder at once, hence no waiting here; the services hear of the
        // release over the bus and are polled below.
        QCOMPARE(keeper.idleHolder(), QString());
        QTRY_COMPARE(logindLocks(), QStringList());
        QTRY_COMPARE(held(m_sessionManager, smPath), QStringList());
        QTRY_COMPARE(held(m_powerManagement, pmPath), QStringList());

        // And when it goes while holding.
        keeper.hold(Reason);
        // Waits until the hold is really in place, so that the end of this block destroys a keeper
        // that has something to give back.
        QTRY_COMPARE(keeper.idleHolder(), holder);
    }
    QTRY_COMPARE(logindLocks(), QStringList());
    QTRY_COMPARE(held(m_sessionManager, smPath), QStringList());
    QTRY_COMPARE(held(m_powerManagement, pmPath), QStringList());
}

void TestSleepInhibitors::aNewReasonReplacesTheOld()
{
    QVERIFY(start(m_logind, Login, QStringLiteral("logind")));
    QVERIFY(start(m_sessionManager, SessionManager, testing::dbusTestDir() + "/session_manager_nolvar.py"));
    KeepAwake keeper([this] { return m_bus->connection(); }, [this] { return m_bus->connection(); });
    const QString later = QStringLiteral("Connection scheduled for 8:00:00 AM 12/29/26");
    // The second before the first is answered: the first, once answered, is given back.
    keeper.hold(Reason);
    // No events are processed between the two calls, so the answer to the first cannot have been
    // handled yet.
    keeper.hold(later);
    QTRY_COMPARE(keeper.idleHolder(), SessionManager);
    // idleHolder() names the service but not the reason, so it cannot show that the first hold is
    // gone; this leaves time for its late answer and its release.
    QTest::qWait(300);
    // Exactly one row: the old reason neither stays beside the new one nor comes back in its
    // place.
    QCOMPARE(held(m_sessionManager, QStringLiteral("/org/gnome/SessionManager")),
             QStringList{"nolvar|" + later + "|4"});
    QTRY_COMPARE(logindLocks(), QStringList{"sleep|Nolvar|" + later + "|delay"});
}

void TestSleepInhibitors::sleepIsToldAndWaitsForItsWatcher()
{
    // With no session decider running, logind holds the idle lock too, which is why it can be seen
    // to stay through the sleep below.
    QVERIFY(start(m_logind, Login, QStringLiteral("logind")));
    KeepAwake keeper([this] { return m_bus->connection(); }, [this] { return m_bus->connection(); });
    QStringList heard;
    keeper.watch([&](bool asleep) {
        // While the watcher acts, the sleep still waits for it.
        heard << (asleep ? QStringLiteral("asleep") : QStringLiteral("awake")) +
                     (keeper.delaysSleep() ? QStringLiteral(" (delayed)") : QString());
    });
    keeper.hold(Reason);
    // The lock has to be there before the sleep is announced, or the watcher would note "asleep"
    // without "(delayed)".
    QTRY_VERIFY(keeper.delaysSleep());

    // Plays logind's signal: true just before the PC sleeps, false after it has woken.
    const auto prepare = [this](bool start) {
        m_logind->call(LoginPath, Mock, QStringLiteral("EmitSignal"),
                       {QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                        QStringLiteral("b"), QVariantList{start}});
    };
    prepare(true);
    QTRY_COMPARE(heard, QStringList{"asleep (delayed)"});
    // Acted on, the sleep may come: the delay lock is given back, the idle hold stays.
    QVERIFY(!keeper.delaysSleep());
    QTRY_COMPARE(logindLocks(), QStringList{"idle|Nolvar|" + Reason + "|block"});
    prepare(false);
    // "awake" carries no "(delayed)": the lock was given back for the sleep, and the watcher is
    // told before a new one is granted.
    QTRY_COMPARE(heard, (QStringList{"asleep (delayed)", "awake"}));
    // Ready for the next sleep.
    QTRY_VERIFY(keeper.delaysSleep());
}

void TestSleepInhibitors::refusedOrMissingSaysSoOnce_data()
{
    QTest::addColumn<bool>("logind");
    QTest::addColumn<QString>("sessionManager"); // its refusal; empty: not there
    QTest::addColumn<QStringList>("logindHolds");
    // The beginnings of the expected lines, since the bus's own error text may follow; their
    // number must match exactly.
    QTest::addColumn<QStringList>("said");

    // gsd-power heeds nothing else: no logind lock stands in for the refused inhibitor.
    QTest::newRow("the session manager refuses")
        << true << "Application ID not specified" << QStringList{"sleep|Nolvar|" + Reason + "|delay"}
        << QStringList{"Nolvar: the PC could not be kept from sleeping until what is scheduled comes "
                       "(org.gnome.SessionManager: Application ID not specified)"};
    // Two lines, because two things fail separately: the hold against idling and the delay lock
    // that would announce a sleep.
    QTest::newRow("nothing on either bus")
        << false << "" << QStringList()
        << QStringList{"Nolvar: the PC could not be kept from sleeping until what is scheduled comes "
                       "(org.freedesktop.login1: ",
                       "Nolvar: no word will come before the PC sleeps, so a pending power-off stays standing "
                       "(org.freedesktop.login1: "};
}

void TestSleepInhibitors::refusedOrMissingSaysSoOnce()
{
    QFETCH(bool, logind);
    QFETCH(QString, sessionManager);
    QFETCH(QStringList, logindHolds);
    QFETCH(QStringList, said);

    if (logind)
        QVERIFY(start(m_logind, Login, QStringLiteral("logind")));
    if (!sessionManager.isEmpty())
        QVERIFY(start(m_sessionManager, SessionManager, testing::dbusTestDir() + "/session_manager_nolvar.py",
                      QStringLiteral("{\"Refuse\": \"%1\"}").arg(sessionManager)));
    // Set up after the mocks have started, so that anything said while they start is not counted
    // among the keeper's lines.
    StandardError standardError;
    KeepAwake keeper([this] { return m_bus->connection(); }, [this] { return m_bus->connection(); });
    keeper.hold(Reason);
    // A fixed wait, because polling would stop at the first line and miss a repeated one.
    QTest::qWait(1000);
    QCOMPARE(keeper.idleHolder(), QString());
    if (logind)
        QCOMPARE(logindLocks(), logindHolds);
    QStringList lines = standardError.lines();
    // Guards the "once" of the test's name, and keeps the loop below within both lists.
    QCOMPARE(lines.size(), said.size());
    // Which failure is told first depends on which answer comes first, so both lists are sorted to
    // pair each line with its beginning.
    lines.sort();
    said.sort();
    for (int i = 0; i < said.size(); ++i)
        QVERIFY2(lines[i].startsWith(said[i]), qPrintable(lines[i]));
}

void TestSleepInhibitors::hungManagerFreezesNothing()
{
    QVERIFY(start(m_logind, Login, QStringLiteral("logind")));
    QVERIFY(start(m_sessionManager, SessionManager, testing::dbusTestDir() + "/session_manager_nolvar.py",
                  QStringLiteral("{\"Hung\": true}")));
    KeepAwake keeper([this] { return m_bus->connection(); }, [this] { return m_bus->connection(); });
    QElapsedTimer timer;
    timer.start();
    // Taken, given back and taken again while the manager has answered none of it. Waiting for
    // even one answer would break the 500 ms limit.
    keeper.hold(Reason);
    keeper.hold({});
    keeper.hold(Reason);
    QVERIFY2(timer.elapsed() < 500, qPrintable(QString::number(timer.elapsed())));
    // The delay lock comes all the same, while the manager says nothing.
    QTRY_VERIFY(keeper.delaysSleep());
    // A silent manager is not counted as the holder, and logind is not named in its place either.
    QCOMPARE(keeper.idleHolder(), QString());
}

void TestSleepInhibitors::nothingHeldAsksNoBus()
{
    // Start-up gives nothing back that was never held: no bus is connected for it.
    int connected = 0;
    // Given to the system for both of its connections, so a request for either bus is counted.
    const auto count = [this, &connected] {
        ++connected;
        return m_bus->connection();
    };
    os::nix::LinuxSystem system(count, {}, QProcessEnvironment(), {}, count);
    // A watcher alone must not connect either; listening for the sleep can wait until something is
    // held.
    system.watchSleep([](bool) {});
    // An empty reason means giving back, and with nothing held there is nobody to tell.
    system.keepAwake({});
    QCOMPARE(connected, 0);
}

QTEST_MAIN(TestSleepInhibitors)
#include "tst_sleepinhibitors.moc"
