// nolvar-dial against NetworkManager mocked on a private bus, with the real nmcli (extracted, no service).
#include "support/PrivateBus.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

using testing::DBusMock;
using testing::PrivateBus;

namespace {

const QString NM = QStringLiteral("org.freedesktop.NetworkManager");
const QString NMPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString MockIface = QStringLiteral("org.freedesktop.DBus.Mock");

struct Result {
    int exitCode;
    QString error;
};

using SettingsMap = QMap<QString, QVariantMap>;

} // namespace

class TestNolvarDial : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void connectSetsTheLoginInMemoryAndActivates_data();
    void connectSetsTheLoginInMemoryAndActivates();
    void failures_data();
    void failures();
    void disconnectTakesThePrimaryConnectionDown();
    void disconnectWithNothingUp();

private:
    Result run(const QStringList& arguments, const QByteArray& input = {}, bool withNmcli = true) const;
    QString addProfile(const QString& id, const QString& type, const SettingsMap& extra = {}) const;
    QStringList calledWith(const QString& path, const QString& method, uint index) const;
    QString primaryConnection() const;

    std::unique_ptr<PrivateBus> m_bus;
    std::unique_ptr<DBusMock> m_nm;
};

void TestNolvarDial::initTestCase()
{
    if (!QFileInfo(QStringLiteral(NOLVAR_NMCLI_DIR "/nmcli")).isExecutable())
        QSKIP("nmcli is not extracted into the build tree (./test does it)");
    qDBusRegisterMetaType<SettingsMap>();
    m_bus = std::make_unique<PrivateBus>();
    if (!m_bus->start())
        QFAIL(qPrintable(m_bus->error()));
}

void TestNolvarDial::init()
{
    m_nm = std::make_unique<DBusMock>(*m_bus, NM, testing::dbusTestDir() + "/networkmanager_nolvar.py");
    QVERIFY2(m_nm->start(), qPrintable(m_nm->error()));
}

void TestNolvarDial::cleanup()
{
    m_nm.reset();
}

Result TestNolvarDial::run(const QStringList& arguments, const QByteArray& input, bool withNmcli) const
{
    QProcess dialer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A private PATH: the extracted nmcli or none at all.
    env.insert("PATH", (withNmcli ? QStringLiteral(NOLVAR_NMCLI_DIR ":") : QString()) + "/usr/bin:/bin");
    dialer.setProcessEnvironment(env);
    dialer.start(QStringLiteral(NOLVAR_DIAL), arguments);
    dialer.write(input);
    dialer.closeWriteChannel();
    if (!dialer.waitForFinished(60000))
        return {-1, "did not finish"};
    return {dialer.exitCode(), QString::fromUtf8(dialer.readAllStandardError()).trimmed()};
}

QString TestNolvarDial::addProfile(const QString& id, const QString& type, const SettingsMap& extra) const
{
    const QDBusMessage reply = m_nm->call(NMPath, MockIface, "AddProfile", {id, type, QVariant::fromValue(extra)});
    return reply.arguments().value(0).toString();
}

QStringList TestNolvarDial::calledWith(const QString& path, const QString& method, uint index) const
{
    return m_nm->call(NMPath, MockIface, "CalledWith", {path, method, index}).arguments().value(0).toStringList();
}

QString TestNolvarDial::primaryConnection() const
{
    const QDBusMessage reply = m_nm->call(NMPath, "org.freedesktop.DBus.Properties", "Get", {NM, "PrimaryConnection"});
    return qvariant_cast<QDBusVariant>(reply.arguments().value(0)).variant().value<QDBusObjectPath>().path();
}

void TestNolvarDial::connectSetsTheLoginInMemoryAndActivates_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("userKey"); // empty: the type has no login

    QTest::newRow("pppoe") << "pppoe"
                           << "My DSL"
                           << "anna"
                           << "username";
    QTest::newRow("gsm, login with a leading dash") << "gsm"
                                                    << "Mobile"
                                                    << "-a"
                                                    << "username";
    QTest::newRow("name that looks like an option") << "pppoe"
                                                    << "--show-secrets"
                                                    << "anna"
                                                    << "username";
    QTest::newRow("ethernet takes no login") << "802-3-ethernet"
                                             << "Wired"
                                             << "anna"
                                             << "";
}

void TestNolvarDial::connectSetsTheLoginInMemoryAndActivates()
{
    QFETCH(QString, type);
    QFETCH(QString, entry);
    QFETCH(QString, user);
    QFETCH(QString, userKey);

    addProfile("Decoy " + entry, type);
    const QString profile = addProfile(entry, type);
    const Result result = run({"connect", "--", entry, user}, "s3cr et\\ ");
    QVERIFY2(result.exitCode == 0, qPrintable(result.error));

    // Only the named profile is activated.
    QCOMPARE(calledWith(NMPath, "ActivateConnection", 0), QStringList{profile});
    if (userKey.isEmpty()) {
        QCOMPARE(calledWith(profile, "Update2", 1), QStringList());
        return;
    }
    // One in-memory update (flag 0x2), carrying the login.
    QCOMPARE(calledWith(profile, "Update2", 1), QStringList{"2"});
    const QDBusMessage settings =
        m_nm->call(profile, "org.freedesktop.NetworkManager.Settings.Connection", "GetSettings");
    const auto map = qdbus_cast<SettingsMap>(settings.arguments().value(0));
    QCOMPARE(map.value(type).value(userKey).toString(), user);
}

void TestNolvarDial::failures_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("withNmcli");
    QTest::addColumn<bool>("withNetworkManager");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("reason");

    QTest::newRow("no such profile") << QStringList{"connect", "--", "Nowhere", "anna"} << true << true << 4
                                     << "no connection profile named \"Nowhere\"";
    QTest::newRow("empty connection name")
        << QStringList{"connect", "--", "", "anna"} << true << true << 2 << "empty connection name";
    QTest::newRow("NetworkManager not running")
        << QStringList{"connect", "--", "My DSL", "anna"} << true << false << 3 << "NetworkManager is not running";
    QTest::newRow("nmcli not installed") << QStringList{"connect", "--", "My DSL", "anna"} << false << true << 5
                                         << "nmcli is not installed";
    QTest::newRow("disconnect without NetworkManager")
        << QStringList{"disconnect"} << true << false << 3 << "NetworkManager is not running";
    QTest::newRow("unknown command") << QStringList{"dial", "My DSL"} << true << true << 1 << "usage:";
}

void TestNolvarDial::failures()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, withNmcli);
    QFETCH(bool, withNetworkManager);
    QFETCH(int, exitCode);
    QFETCH(QString, reason);

    addProfile("My DSL", "pppoe");
    if (!withNetworkManager)
        m_nm->stop();
    const Result result = run(arguments, "pw", withNmcli);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.error.startsWith("nolvar-dial: " + reason), qPrintable(result.error));
    QVERIFY2(!result.error.contains('\n'), "more than one line");
    if (withNetworkManager)
        QCOMPARE(calledWith(NMPath, "ActivateConnection", 0), QStringList());
}

void TestNolvarDial::disconnectTakesThePrimaryConnectionDown()
{
    const QVariantList other{"Other", "802-3-ethernet", 2u, -1, false};
    const QVariantList primary{"Home DSL", "pppoe", 2u, -1, true};
    m_nm->call(NMPath, MockIface, "AddTypedConnection", other);
    const QString active = m_nm->call(NMPath, MockIface, "AddTypedConnection", primary).arguments().value(0).toString();
    QCOMPARE(primaryConnection(), active);

    const Result result = run({"disconnect"});
    QVERIFY2(result.exitCode == 0, qPrintable(result.error));
    QCOMPARE(calledWith(NMPath, "DeactivateConnection", 0), QStringList{active});
    QCOMPARE(primaryConnection(), "/");
}

void TestNolvarDial::disconnectWithNothingUp()
{
    const Result result = run({"disconnect"});
    QCOMPARE(result.exitCode, 4);
    QCOMPARE(result.error, "nolvar-dial: no connection is up");
    QCOMPARE(calledWith(NMPath, "DeactivateConnection", 0), QStringList());
}

QTEST_GUILESS_MAIN(TestNolvarDial)
#include "tst_nolvardial.moc"
