// nolvar-dial against NetworkManager mocked on a private bus: the login set in memory where the profile's type
// reads it, the password given once through its own secret agent, what it reports, and what it hangs up.
#include "support/PrivateBus.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using testing::DBusMock;
using testing::PrivateBus;

namespace {

// The mock claims the name NM. Most checks go through helper methods on MockIface, called at
// NMPath beside NetworkManager's own interface.
const QString NM = QStringLiteral("org.freedesktop.NetworkManager");
const QString NMPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString MockIface = QStringLiteral("org.freedesktop.DBus.Mock");
const QString OpenVpn = QStringLiteral("org.freedesktop.NetworkManager.openvpn");
// Any text: commas, equals signs, quotes, a leading dash, blanks at both ends, a trailing backslash.
const QString OddLogin = QStringLiteral(" -anna, \"maria\"=x ");
// The equals sign inside does not disturb the checks: an entry of receivedSecrets() is compared
// whole, as key, `=` and password, and is not split.
const QString OddPassword = QStringLiteral(" s3cr et #1,=\"'\\");

// What one run of the dialer left behind. `output` is kept byte for byte, line break included,
// while `error` is trimmed; an exit code of -1 with "did not finish" comes from run() itself when
// it stops waiting.
struct Result {
    int exitCode;
    QString output; // the result line
    QString error;
};

using SettingsMap = QMap<QString, QVariantMap>;
using StringMap = QMap<QString, QString>;

// Builds the `vpn` setting with the plugin's data nested as a string map inside a variant. Reading
// it back therefore takes two steps: the settings first, then a cast of `data` to StringMap.
SettingsMap vpnSettings(const QString& service, const StringMap& data)
{
    return {{"vpn", {{"service-type", service}, {"data", QVariant::fromValue(data)}}}};
}

} // namespace

// The macro must stand at global scope, outside the unnamed namespace. It takes the alias because
// the comma in QMap's template arguments would split the macro's own argument.
Q_DECLARE_METATYPE(SettingsMap)

class TestNolvarDial : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the tests, and cleanup() after every test function and every
    // data row. A slot ending in _data supplies the rows for the slot of the same name without it.
    void initTestCase();
    void cleanup();
    void connectSetsTheLoginInMemoryAndGivesThePasswordOnce_data();
    void connectSetsTheLoginInMemoryAndGivesThePasswordOnce();
    void emptyPasswordLeavesTheSecretsToNetworkManager();
    void refusedPasswordIsNotSentAgain();
    void pastedFieldsReachNetworkManagerExactly_data();
    void pastedFieldsReachNetworkManagerExactly();
    void nullInThePasswordIsRefused();
    void failures_data();
    void failures();
    void disconnectHangsUpDialledConnectionsOnly();
    void disconnectWithNothingDialled();
    void resultGoesToAPipeWhoseReaderIsGone();
    void networkManagerStopsMidway_data();
    void networkManagerStopsMidway();
    void stalledActivationIsCancelled();

private:
    void startNetworkManager(const QString& parameters = {});
    Result run(const QStringList& arguments, const QString& input = {}) const;
    QString addProfile(const QString& id, const QString& type, const SettingsMap& extra = {}) const;
    QString addActive(const QString& id, const QString& type, bool primary = false) const;
    QStringList calledWith(const QString& path, const QString& method, uint index) const;
    SettingsMap settingsOf(const QString& profile) const;
    QStringList receivedSecrets() const;

    // The order matters: members are destroyed in reverse, so the mock, which was built on the
    // bus, goes before the bus does.
    std::unique_ptr<PrivateBus> m_bus;
    std::unique_ptr<DBusMock> m_nm;
};

void TestNolvarDial::initTestCase()
{
    // QtDBus can marshal and demarshal these two map types only once they are registered, so this
    // comes before the first call that carries settings.
    qDBusRegisterMetaType<SettingsMap>();
    qDBusRegisterMetaType<StringMap>();
    m_bus = std::make_unique<PrivateBus>();
    if (!m_bus->start())
        QFAIL(qPrintable(m_bus->error()));
}

// Starts a new mock for the running test. `parameters` is JSON text that changes how the mock
// behaves, for example {"RefuseSecrets": true}; most tests leave it empty.
void TestNolvarDial::startNetworkManager(const QString& parameters)
{
    m_nm = std::make_unique<DBusMock>(*m_bus, NM, testing::dbusTestDir() + "/networkmanager_nolvar.py", parameters);
    QVERIFY2(m_nm->start(), qPrintable(m_nm->error()));
}

void TestNolvarDial::cleanup()
{
    // Runs after failed tests too. Tests that expect exit code 3 start no mock and rely on the
    // previous one being gone from the shared bus.
    m_nm.reset();
}

// Runs the dialer to its end and collects what it printed. The login is passed among the
// arguments, the password through standard input, so `input` is the password exactly as the
// program gets it: nothing is appended, not even a line break.
Result TestNolvarDial::run(const QStringList& arguments, const QString& input) const
{
    QProcess dialer;
    dialer.start(QStringLiteral(NOLVAR_DIAL), arguments);
    dialer.write(input.toUtf8());
    // Ends standard input once the written bytes are through. A reader that waits for the end of
    // its input would otherwise hang until the timeout.
    dialer.closeWriteChannel();
    // Longer than the 30 s after which the dialer gives up a stalled attempt, so that case still
    // ends by itself and reports its own result.
    if (!dialer.waitForFinished(60000))
        return {-1, {}, "did not finish"};
    return {dialer.exitCode(), QString::fromUtf8(dialer.readAllStandardOutput()),
            QString::fromUtf8(dialer.readAllStandardError()).trimmed()};
}

QString TestNolvarDial::addProfile(const QString& id, const QString& type, const SettingsMap& extra) const
{
    // fromValue keeps the nested map as its registered type, so that it is marshalled as a map of
    // maps.
    const QDBusMessage reply = m_nm->call(NMPath, MockIface, "AddProfile", {id, type, QVariant::fromValue(extra)});
    return reply.arguments().value(0).toString();
}

QString TestNolvarDial::addActive(const QString& id, const QString& type, bool primary) const
{
    // QtDBus picks the D-Bus type from the C++ type: 2u is sent as an unsigned integer and -1 as a
    // signed one.
    const QDBusMessage reply = m_nm->call(NMPath, MockIface, "AddTypedConnection", {id, type, 2u, -1, primary});
    return reply.arguments().value(0).toString();
}

// Lists argument number `index`, counted from 0 and given as text, of the recorded calls to
// `method` on `path`, one entry a call. An empty list thus means that the method was not called,
// and the list's size is the number of calls.
QStringList TestNolvarDial::calledWith(const QString& path, const QString& method, uint index) const
{
    return m_nm->call(NMPath, MockIface, "CalledWith", {path, method, index}).arguments().value(0).toStringList();
}

SettingsMap TestNolvarDial::settingsOf(const QString& profile) const
{
    const QDBusMessage settings =
        m_nm->call(profile, "org.freedesktop.NetworkManager.Settings.Connection", "GetSettings");
    // The reply holds a map that is still marshalled, so it needs qdbus_cast rather than a plain
    // conversion. A map nested in it, such as the VPN data, needs a cast of its own later.
    return qdbus_cast<SettingsMap>(settings.arguments().value(0));
}

// What the mock noted when it asked for secrets: "pppoe.password=wrong" for an answer, or an entry
// beginning with "refused: " when the request was turned down.
QStringList TestNolvarDial::receivedSecrets() const
{
    return m_nm->call(NMPath, MockIface, "ReceivedSecrets").arguments().value(0).toStringList();
}

// Each row gives a profile type, the settings it starts with, its name, the places where the login
// must end up and the key under which the password must arrive.
void TestNolvarDial::connectSetsTheLoginInMemoryAndGivesThePasswordOnce_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<SettingsMap>("extra");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("loginAt"); // setting.key, or setting.data.key for a VPN plugin's data
    QTest::addColumn<QString>("secret");      // where the password arrives

    QTest::newRow("pppoe") << "pppoe" << SettingsMap() << "My DSL" << QStringList{"pppoe.username"} << "pppoe.password";
    QTest::newRow("gsm") << "gsm" << SettingsMap() << "Mobile" << QStringList{"gsm.username"} << "gsm.password";
    // The name looks like an option, so it is found only if the program takes what follows `--` as
    // plain text.
    QTest::newRow("cdma, a name like an option")
        << "cdma" << SettingsMap() << "--show-secrets" << QStringList{"cdma.username"} << "cdma.password";
    // The data starts with another user name and a server address: the first must be replaced, the
    // second must survive the update.
    QTest::newRow("OpenVPN keeps the login in its data")
        << "vpn" << vpnSettings(OpenVpn, {{"username", "placeholder"}, {"remote", "198.51.100.1"}}) << "My VPN"
        << QStringList{"vpn.user-name", "vpn.data.username"} << "vpn.secrets.password";
    QTest::newRow("PPTP") << "vpn" << vpnSettings("org.freedesktop.NetworkManager.pptp", {{"user", "x"}}) << "Work PPTP"
                          << QStringList{"vpn.user-name", "vpn.data.user"} << "vpn.secrets.password";
    // The data starts empty, so the key has to be added rather than overwritten. It contains a
    // blank, which is harmless here because the test splits places at dots only.
    QTest::newRow("vpnc") << "vpn" << vpnSettings("org.freedesktop.NetworkManager.vpnc", {}) << "Cisco"
                          << QStringList{"vpn.user-name", "vpn.data.Xauth username"} << "vpn.secrets.Xauth password";
    QTest::newRow("a plugin not in the table: vpn.user-name alone")
        << "vpn" << vpnSettings("org.example.vpn", {{"user", "kept"}}) << "Other VPN" << QStringList{"vpn.user-name"}
        << "vpn.secrets.password";
    // An empty `loginAt` means that no update of the profile is expected at all. The password is
    // still expected through the agent.
    QTest::newRow("ethernet takes no login")
        << "802-3-ethernet" << SettingsMap() << "Wired" << QStringList() << "802-3-ethernet.password";
}

void TestNolvarDial::connectSetsTheLoginInMemoryAndGivesThePasswordOnce()
{
    QFETCH(QString, type);
    QFETCH(SettingsMap, extra);
    QFETCH(QString, entry);
    QFETCH(QStringList, loginAt);
    QFETCH(QString, secret);

    startNetworkManager();
    // The decoy is added first and its name ends with the wanted one. A search that took the first
    // profile, or matched part of a name, would activate it and fail the comparison of paths
    // below.
    addProfile("Decoy " + entry, type, extra);
    const QString profile = addProfile(entry, type, extra);
    const Result result = run({"connect", "--", entry, OddLogin}, OddPassword);
    QVERIFY2(result.exitCode == 0, qPrintable(result.error));
    QCOMPARE(result.output, "ok\n");

    // Only the named profile is activated, and the agent gave the password once, exactly as typed.
    QCOMPARE(calledWith(NMPath, "ActivateConnection", 0), QStringList{profile});
    // The list must have exactly this one entry, so a password handed over twice fails as surely
    // as an altered one.
    QCOMPARE(receivedSecrets(), QStringList{secret + "=" + OddPassword});
    if (loginAt.isEmpty()) {
        QCOMPARE(calledWith(profile, "Update2", 1), QStringList());
        return;
    }
    // One in-memory update (flag 0x2), carrying the login where the profile's type reads it.
    QCOMPARE(calledWith(profile, "Update2", 1), QStringList{"2"});
    const SettingsMap settings = settingsOf(profile);
    // "pppoe.username" splits into two parts and is read directly as text. "vpn.data.Xauth
    // username" splits into three: parts[1] leads to the data map, which is cast to StringMap
    // before parts[2] is looked up in it.
    for (const QString& at : loginAt) {
        const QStringList parts = at.split('.');
        const QVariant value = settings.value(parts[0]).value(parts[1]);
        const QString stored = parts.size() == 3 ? qdbus_cast<StringMap>(value).value(parts[2]) : value.toString();
        QCOMPARE(stored, OddLogin);
    }
    // Only the OpenVPN row starts with a `remote` entry, so the check is limited to it.
    if (type == "vpn" && extra.value("vpn").value("service-type") == OpenVpn) {
        // The rest of the plugin's data stays as it was.
        QCOMPARE(qdbus_cast<StringMap>(settings.value("vpn").value("data")).value("remote"), "198.51.100.1");
    }
}

void TestNolvarDial::emptyPasswordLeavesTheSecretsToNetworkManager()
{
    startNetworkManager();
    const QString profile = addProfile("My DSL", "pppoe");
    // The login is present but empty, and standard input ends without a byte. The profile must
    // still be activated, with whatever secrets it has.
    const Result result = run({"connect", "--", "My DSL", ""});
    QVERIFY2(result.exitCode == 0, qPrintable(result.error));
    QCOMPARE(calledWith(NMPath, "ActivateConnection", 0), QStringList{profile});
    // No agent of its own: nothing answered, and no login set.
    QCOMPARE(receivedSecrets(), QStringList());
    QCOMPARE(calledWith(profile, "Update2", 1), QStringList());
}

void TestNolvarDial::refusedPasswordIsNotSentAgain()
{
    startNetworkManager(R"({"RefuseSecrets": true})");
    addProfile("My DSL", "pppoe");
    // Started after the mock is up, so that only the dialer's run and the query after it are
    // measured.
    QElapsedTimer timer;
    timer.start();
    const Result result = run({"connect", "--", "My DSL", "anna"}, "wrong");
    QCOMPARE(result.exitCode, 7);
    QCOMPARE(result.output, "error: the login or password was refused\n");
    QCOMPARE(result.error, "nolvar-dial: the login or password was refused");
    // Given once; the request for new secrets is refused, not answered with the same password.
    const QStringList received = receivedSecrets();
    // The first entry is the answer, the second the refusal of the repeated request. A size of 1
    // would mean that the mock never asked again, and the test would prove nothing about the
    // second request.
    QCOMPARE(received.size(), 2);
    QCOMPARE(received[0], "pppoe.password=wrong");
    QVERIFY2(received[1].startsWith("refused: "), qPrintable(received[1]));
    // Below the dialer's 30 s limit for a stalled attempt, so the failure must come from the
    // refusal and not from waiting it out.
    QVERIFY(timer.elapsed() < 20000);
}

// What a paste can leave in the fields, past the program's own refusals: each reaches NetworkManager as it stands,
// or nothing is dialled; never another profile than the one named.
void TestNolvarDial::pastedFieldsReachNetworkManagerExactly_data()
{
    QTest::addColumn<QStringList>("profiles");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    // Also selects the branch of the test: with -1 the row expects `failure` as the whole output,
    // with 0 or more it expects "ok" and that profile activated.
    QTest::addColumn<int>("dialled"); // the index in `profiles`, or -1
    QTest::addColumn<QString>("failure");

    const QString bom(QChar(0xFEFF));
    // The complete result line with prefix and line break, because the test compares the output as
    // a whole.
    const QString unmatched = "error: the connection name begins with an invisible character (U+FEFF), which "
                              "NetworkManager's names cannot be matched with here\n";
    // Refused although a profile of exactly this name exists.
    QTest::newRow("leading U+FEFF in the name, both profiles there")
        << QStringList{bom + "Work", "Work"} << bom + "Work"
        << "anna"
        << "pw" << -1 << unmatched;
    // Dropping the invisible character would find "Work" here and dial a profile that was not
    // named; the row demands a refusal instead.
    QTest::newRow("leading U+FEFF in the name, only the plain profile there") << QStringList{"Work"} << bom + "Work"
                                                                              << "anna"
                                                                              << "pw" << -1 << unmatched;
    // The two names count as the same, so even the plain one is ambiguous and neither is dialled.
    QTest::newRow("the plain name beside one with U+FEFF")
        << QStringList{bom + "Work", "Work"} << "Work"
        << "anna"
        << "pw" << -1
        << "error: 2 connections are named \"Work\" (or the same with an invisible U+FEFF before it): rename all "
           "but one\n";
    QTest::newRow("two profiles of one name") << QStringList{"Work", "Work"} << "Work"
                                              << "anna"
                                              << "pw" << -1
                                              << "error: 2 connections are named \"Work\" (or the same with an "
                                                 "invisible U+FEFF before it): rename all but one\n";
    // The mark is accepted in these two fields and must not be lost. "Home" comes first, so the
    // expected index 1 also shows that the name decided, not the position.
    QTest::newRow("leading U+FEFF in the login and the password")
        << QStringList{"Home", "Work"} << "Work" << bom + "anna" << bom + "pw" << 1 << "";
    // The final line break belongs to the password: treating it as the end of an input line would
    // send "secret" alone.
    QTest::newRow("a password that ends in a line break") << QStringList{"Work"} << "Work"
                                                          << "anna"
                                                          << "secret\n"
                                                          << 0 << "";
    // The second profile is named like the first line of the wanted name, so a name cut at the
    // line break would activate index 1 instead of 0.
    QTest::newRow("CR LF and line breaks inside") << QStringList{"Work\r\nHome", "Work"} << "Work\r\nHome"
                                                  << "an\nna"
                                                  << "se\r\ncret\r\n"
                                                  << 0 << "";
}

// Adds the row's profiles, dials once and checks either the refusal or the exact values that
// arrived. The stored login comes back with `=` before it, so a U+FEFF at its start is no longer
// the first character of the text.
void TestNolvarDial::pastedFieldsReachNetworkManagerExactly()
{
    QFETCH(QStringList, profiles);
    QFETCH(QString, entry);
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(int, dialled);
    QFETCH(QString, failure);

    startNetworkManager();
    QStringList paths;
    // Paths are collected in the order of `profiles`, so that `dialled` indexes both lists.
    for (const QString& id : profiles)
        paths << addProfile(id, "pppoe");
    const Result result = run({"connect", "--", entry, login}, password);
    if (dialled < 0) {
        QCOMPARE(result.output, failure);
        QVERIFY(result.exitCode != 0);
        // A refusal must come before anything is started: no activation, and no secret given out.
        QCOMPARE(calledWith(NMPath, "ActivateConnection", 0), QStringList());
        QCOMPARE(receivedSecrets(), QStringList());
        return;
    }
    QVERIFY2(result.exitCode == 0, qPrintable(result.error));
    QCOMPARE(result.output, "ok\n");
    QCOMPARE(calledWith(NMPath, "ActivateConnection", 0), QStringList{paths[dialled]});
    QCOMPARE(receivedSecrets(), QStringList{"pppoe.password=" + password});
    // Read past Qt's D-Bus, which would drop a leading U+FEFF.
    QCOMPARE(m_nm->call(NMPath, MockIface, "StoredValue", {paths[dialled], "pppoe", "username"}).arguments().value(0),
             "=" + login);
}

void TestNolvarDial::nullInThePasswordIsRefused()
{
    startNetworkManager();
    addProfile("Work", "pppoe");
    // The null is added as a QChar because a plain C string literal would end at it. toUtf8() in
    // run() keeps it, so the program receives all seven bytes: "pw", the null and "rest".
    const Result result = run({"connect", "--", "Work", "anna"}, QStringLiteral("pw") + QChar(u'\0') + "rest");
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.output, "error: the password holds a null character\n");
    QCOMPARE(calledWith(NMPath, "ActivateConnection", 0), QStringList());
}

void TestNolvarDial::failures_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("withNetworkManager");
    QTest::addColumn<int>("exitCode");
    // Only the beginning of the message, so a row such as "usage:" can leave the rest of the line
    // open.
    QTest::addColumn<QString>("reason");

    QTest::newRow("no such profile") << QStringList{"connect", "--", "Nowhere", "anna"} << true << 4
                                     << "there is no connection named \"Nowhere\"";
    QTest::newRow("empty connection name")
        << QStringList{"connect", "--", "", "anna"} << true << 2 << "the connection name is empty";
    // Without the mock nobody owns NetworkManager's name on the bus, which is the state this row
    // and the next one need.
    QTest::newRow("NetworkManager not running")
        << QStringList{"connect", "--", "My DSL", "anna"} << false << 3 << "NetworkManager is not running";
    QTest::newRow("disconnect without NetworkManager")
        << QStringList{"disconnect"} << false << 3 << "NetworkManager is not running";
    QTest::newRow("unknown command") << QStringList{"dial", "My DSL"} << true << 1 << "usage:";
}

// Checks that a failure is told twice, once on each output stream, with the same reason and on a
// single line.
void TestNolvarDial::failures()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, withNetworkManager);
    QFETCH(int, exitCode);
    QFETCH(QString, reason);

    if (withNetworkManager) {
        startNetworkManager();
        addProfile("My DSL", "pppoe");
    }
    const Result result = run(arguments, "pw");
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.error.startsWith("nolvar-dial: " + reason), qPrintable(result.error));
    // The text is already trimmed, so a line break still in it means a second line.
    QVERIFY2(!result.error.contains('\n'), "more than one line");
    // The output is not trimmed, so its one expected line break is the one that ends the result
    // line.
    QVERIFY2(result.output.startsWith("error: " + reason) && result.output.count('\n') == 1, qPrintable(result.output));
    // There is a mock to ask only when this row started one; otherwise m_nm is null.
    if (withNetworkManager)
        QCOMPARE(calledWith(NMPath, "ActivateConnection", 0), QStringList());
}

// Sets up six active connections of different types. The four VPN, WireGuard, DSL and mobile ones
// must be hung up; the wired and the wireless one must be left alone, the wired one being marked
// as primary.
void TestNolvarDial::disconnectHangsUpDialledConnectionsOnly()
{
    startNetworkManager();
    const QString wired = addActive("Wired", "802-3-ethernet", true);
    const QString wifi = addActive("Home Wi-Fi", "802-11-wireless");
    const QString vpn = addActive("Split VPN", "vpn");
    const QString wireguard = addActive("WG", "wireguard");
    const QString dsl = addActive("Home DSL", "pppoe");
    const QString mobile = addActive("Mobile", "gsm");

    const Result result = run({"disconnect"});
    QVERIFY2(result.exitCode == 0, qPrintable(result.error));
    QCOMPARE(result.output, "ok\n");
    QStringList hungUp = calledWith(NMPath, "DeactivateConnection", 0);
    // Both lists are sorted because the order of hanging up is not part of what is tested.
    hungUp.sort();
    QStringList dialled{vpn, wireguard, dsl, mobile};
    dialled.sort();
    QCOMPARE(hungUp, dialled);
}

void TestNolvarDial::disconnectWithNothingDialled()
{
    startNetworkManager();
    // A connection is active, but not a dialled one: that must count as nothing to hang up, not as
    // a success.
    addActive("Wired", "802-3-ethernet", true);
    const Result result = run({"disconnect"});
    QCOMPARE(result.exitCode, 4);
    QCOMPARE(result.error, "nolvar-dial: nothing to hang up");
    QCOMPARE(result.output, "error: nothing to hang up\n");
    QCOMPARE(calledWith(NMPath, "DeactivateConnection", 0), QStringList());
}

void TestNolvarDial::resultGoesToAPipeWhoseReaderIsGone()
{
    // The program that started it has ended: writing the result must not end the dialer before its work.
    int fds[2];
    // A pipe made by hand, since the QProcess in run() would keep the reading end open. That end
    // is closed before the fork, so neither process holds it and a write to the pipe fails.
    QVERIFY(::pipe(fds) == 0);
    ::close(fds[0]);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    // After a fork, the child makes only plain system calls until the dialer replaces it. If that
    // fails, _exit ends the child without running the test program's exit handlers, and 127 then
    // shows up as a wrong exit status.
    if (child == 0) {
        ::dup2(fds[1], 1);
        // Standard input and standard error go to the null device, so the result on standard
        // output is the only write that meets the broken pipe.
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 2);
        ::execl(NOLVAR_DIAL, NOLVAR_DIAL, "disconnect", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // A write to a pipe without a reader raises SIGPIPE, whose default action ends the process;
    // WIFEXITED would then be false.
    QVERIFY2(WIFEXITED(status), "ended by a signal");
    QCOMPARE(WEXITSTATUS(status), 3); // NetworkManager is not running on this bus
}

void TestNolvarDial::networkManagerStopsMidway_data()
{
    // Chooses both how the mock is made to hang and which sign the test waits for before it stops
    // the mock.
    QTest::addColumn<QString>("stage");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");

    QTest::newRow("while connecting") << "connect" << QStringList{"connect", "--", "Work VPN"}
                                      << "NetworkManager stopped while connecting: nothing was connected";
    QTest::newRow("while hanging up") << "hang up" << QStringList{"disconnect"}
                                      << "NetworkManager stopped while hanging up";
}

void TestNolvarDial::networkManagerStopsMidway()
{
    QFETCH(QString, stage);
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);

    // The mock keeps the dial activating, or hangs inside DeactivateConnection, until it is stopped.
    QTemporaryDir dir;
    // The mock is given this path and the test takes the file's appearance as the sign that the
    // call has arrived. The folder is new, so the file cannot be left over from an earlier row.
    const QString hangingUp = dir.filePath("deactivating");
    startNetworkManager(stage == "connect" ? QStringLiteral("{\"StallActivation\": true}")
                                           : QStringLiteral("{\"SlowDeactivate\": \"%1\"}").arg(hangingUp));
    // Both are set up for either row: connecting needs the profile, hanging up needs the active
    // connection.
    addProfile("Work VPN", "vpn", vpnSettings(OpenVpn, {}));
    addActive("Home DSL", "pppoe");

    // Started directly because run() returns only when the dialer has ended, while here the mock
    // must be stopped in the middle of its work.
    QProcess dialer;
    dialer.start(QStringLiteral(NOLVAR_DIAL), arguments);
    dialer.closeWriteChannel();
    // Waits until the dialer's request has reached the mock. Stopping it earlier could end in the
    // plain "not running" failure, which is another case.
    if (stage == "connect")
        QTRY_VERIFY_WITH_TIMEOUT(!calledWith(NMPath, "ActivateConnection", 0).isEmpty(), 10000);
    else
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(hangingUp), 10000);
    QVERIFY2(dialer.state() == QProcess::Running, "the dialer ended before NetworkManager stopped");

    // The mock cannot be asked about its calls after this, so the remaining checks use only what
    // the dialer itself reports.
    m_nm->stop();
    // Well before the 30 s after which a stalled dial is given up.
    QVERIFY2(dialer.waitForFinished(15000), "the dialer did not notice that NetworkManager stopped");
    QCOMPARE(dialer.exitCode(), 8);
    QCOMPARE(QString::fromUtf8(dialer.readAllStandardOutput()), "error: " + reason + "\n");
    QCOMPARE(QString::fromUtf8(dialer.readAllStandardError()).trimmed(), "nolvar-dial: " + reason);
}

void TestNolvarDial::stalledActivationIsCancelled()
{
    // NetworkManager is there but never finishes: after 30 s without progress the attempt is cancelled.
    startNetworkManager(QStringLiteral("{\"StallActivation\": true}"));
    addProfile("Work VPN", "vpn", vpnSettings(OpenVpn, {}));
    // Takes over 30 s by design, since the dialer's own limit has to run out.
    const Result result = run({"connect", "--", "Work VPN"});
    QCOMPARE(result.exitCode, 6);
    QCOMPARE(result.output, "error: connecting did not finish within 30 s; the attempt was cancelled\n");
    const QStringList activated = calledWith(NMPath, "ActivateConnection", 0);
    QCOMPARE(activated.size(), 1);
    // No active connection was added beforehand, so this one call is the cancelling of the
    // attempt; the single activation above shows that it was not dialled again.
    QCOMPARE(calledWith(NMPath, "DeactivateConnection", 0).size(), 1);
}

// Runs under QCoreApplication: QProcess and D-Bus need the application object, but no display is
// needed.
QTEST_GUILESS_MAIN(TestNolvarDial)
#include "tst_nolvardial.moc"
