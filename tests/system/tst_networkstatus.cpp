// The Linux connection state against NetworkManager mocked on a private bus, and the kernel fallback.
#include "system/linux/LinuxSystem.h"

#include "support/PrivateBus.h"

#include <QTemporaryDir>
#include <QTest>

using testing::DBusMock;
using testing::PrivateBus;

namespace {

const QString NM = QStringLiteral("org.freedesktop.NetworkManager");
constexpr quint32 Activating = 1, Activated = 2;

// One connection for the mock to show; its fields are passed on as arguments of
// AddTypedConnection.
struct Connection {
    QString type;
    quint32 state;
    int proxyMethod; // -1: no proxy setting
    bool primary;
};

// Folds the two results of GetConnectionKind into one string to compare. The marker keeps "not
// connected" apart from an empty kind, which a connected system returns when it knows no link.
QString kindOf(os::System& system)
{
    QString kind;
    return system.GetConnectionKind(kind) ? kind : QStringLiteral("<not connected>");
}

} // namespace

// Needed for the list to be a column of the test table.
Q_DECLARE_METATYPE(QList<Connection>)

class TestNetworkStatus : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void refusesAnotherBus();
    void networkManager_data();
    void networkManager();
    void proxyFromEnvironment();
    void prefetchServesTheFirstRefreshOnly();
    void kernelFallback_data();
    void kernelFallback();

private:
    // Kernel files that say nothing, so a wrong fallback cannot pass for NetworkManager's answer.
    os::nix::KernelFiles emptyKernel() const;

    // One daemon serves all tests of the class. Each mock is a local of its test, and its
    // destructor waits for the name to be released, so a test finds the bus without NetworkManager
    // unless it starts one.
    std::unique_ptr<PrivateBus> m_bus;
    QTemporaryDir m_dir;
};

void TestNetworkStatus::initTestCase()
{
    m_bus = std::make_unique<PrivateBus>();
    // When this fails Qt Test runs none of the other tests, so they can use m_bus without checking
    // it.
    if (!m_bus->start())
        QFAIL(qPrintable(m_bus->error()));
    QVERIFY(m_dir.isValid());
}

// Points the variable at another address while the private bus keeps running. The connection must
// be refused, and the mock with it, because DBusMock::start asks the same function before it
// starts a process.
void TestNetworkStatus::refusesAnotherBus()
{
    const QByteArray own = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/run/dbus/system_bus_socket");
    const bool connected = m_bus->connection().isConnected();
    DBusMock nm(*m_bus, NM, "networkmanager");
    const bool started = nm.start();
    // Restored before the checks: a failing QVERIFY leaves the function at once, and the later
    // tests would find the wrong address.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", own);

    QVERIFY2(!connected, "handed out a connection while the system bus address named another bus");
    QVERIFY2(!started, "started a mock while the system bus address named another bus");
    // The refusal does not last: with the variable back, the same bus hands out connections again.
    QVERIFY(m_bus->connection().isConnected());
}

os::nix::KernelFiles TestNetworkStatus::emptyKernel() const
{
    return {m_dir.filePath("no-route"), m_dir.filePath("no-sys")};
}

// The global state decides first whether there is a connection: 60 and 70 count, while 20, 40 and
// 50 do not. Then the kind is chosen from the connections and the proxy of the primary one.
void TestNetworkStatus::networkManager_data()
{
    QTest::addColumn<quint32>("globalState");
    QTest::addColumn<QList<Connection>>("connections");
    QTest::addColumn<QString>("kind");

    QTest::newRow("ethernet") << 70u << QList<Connection>{{"802-3-ethernet", Activated, -1, true}} << "LAN Connection";
    QTest::newRow("wi-fi, site only") << 60u << QList<Connection>{{"802-11-wireless", Activated, -1, true}}
                                      << "LAN Connection";
    QTest::newRow("pppoe") << 70u << QList<Connection>{{"pppoe", Activated, -1, true}} << "Modem Connection";
    QTest::newRow("ethernet with a proxy")
        << 70u << QList<Connection>{{"802-3-ethernet", Activated, 1, true}} << "Proxy Connection";
    // Method 0 is a proxy setting that says "none", while -1 is no setting at all; both leave the
    // plain kind.
    QTest::newRow("proxy method none") << 70u << QList<Connection>{{"802-3-ethernet", Activated, 0, true}}
                                       << "LAN Connection";
    // The Wi-Fi has a proxy, but traffic goes by the primary Ethernet, so the proxy does not
    // count.
    QTest::newRow("a proxy on a connection that is not primary")
        << 70u << QList<Connection>{{"802-3-ethernet", Activated, -1, true}, {"802-11-wireless", Activated, 1, false}}
        << "LAN Connection";
    // Both flags are set here, and the busy modem is named ahead of the working local link.
    QTest::newRow("modem activating beside ethernet")
        << 70u << QList<Connection>{{"802-3-ethernet", Activated, -1, true}, {"gsm", Activating, -1, false}}
        << "Modem Busy";
    QTest::newRow("disconnected") << 20u << QList<Connection>{} << "<not connected>";
    QTest::newRow("still connecting") << 40u << QList<Connection>{{"gsm", Activating, -1, false}} << "<not connected>";
    // The Ethernet link is up and primary, yet the global state of 50 outweighs it.
    QTest::newRow("local only") << 50u << QList<Connection>{{"802-3-ethernet", Activated, -1, true}}
                                << "<not connected>";
    // A VPN sets no flag, so the system is connected with an empty kind, which differs from "<not
    // connected>".
    QTest::newRow("connected, no known link") << 70u << QList<Connection>{{"vpn", Activated, -1, true}} << "";
}

void TestNetworkStatus::networkManager()
{
    QFETCH(quint32, globalState);
    QFETCH(QList<Connection>, connections);
    QFETCH(QString, kind);

    DBusMock nm(*m_bus, NM, testing::dbusTestDir() + "/networkmanager_nolvar.py");
    QVERIFY2(nm.start(), qPrintable(nm.error()));
    for (const Connection& c : connections) {
        // The type is also used as the first argument, where the tests below pass "eth" or "dsl".
        const QDBusMessage reply = nm.call("/org/freedesktop", "org.freedesktop.DBus.Mock", "AddTypedConnection",
                                           {c.type, c.type, c.state, c.proxyMethod, c.primary});
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    }
    const QDBusMessage set =
        nm.call("/org/freedesktop", "org.freedesktop.DBus.Mock", "SetGlobalConnectionState", {globalState});
    QVERIFY2(set.type() == QDBusMessage::ReplyMessage, qPrintable(set.errorMessage()));

    // Created after the mock is filled, so its first question meets the finished state. It takes
    // the bus as a function, which keeps the address check of PrivateBus::connection in force, and
    // the empty environment keeps out a proxy set on the machine.
    os::nix::LinuxSystem system([this] { return m_bus->connection(); }, emptyKernel(), QProcessEnvironment());
    QCOMPARE(kindOf(system), kind);
}

void TestNetworkStatus::proxyFromEnvironment()
{
    DBusMock nm(*m_bus, NM, testing::dbusTestDir() + "/networkmanager_nolvar.py");
    QVERIFY2(nm.start(), qPrintable(nm.error()));
    // The -1 means NetworkManager reports no proxy, so the environment is the one place it can
    // come from. No global state is set, so the test relies on the mock counting as connected
    // without it.
    nm.call("/org/freedesktop", "org.freedesktop.DBus.Mock", "AddTypedConnection",
            {"eth", "802-3-ethernet", Activated, -1, true});

    QProcessEnvironment env;
    env.insert("https_proxy", "http://proxy.example:3128");
    os::nix::LinuxSystem withProxy([this] { return m_bus->connection(); }, emptyKernel(), env);
    QCOMPARE(kindOf(withProxy), "Proxy Connection");

    // The same mock without the variable gives the plain kind, which proves that the variable made
    // the difference.
    os::nix::LinuxSystem without([this] { return m_bus->connection(); }, emptyKernel(), QProcessEnvironment());
    QCOMPARE(kindOf(without), "LAN Connection");
}

// Fetches a status ahead, changes the mock between the two questions of one refresh, and checks
// that the kind still comes from the earlier snapshot while the question after that sees the
// change.
void TestNetworkStatus::prefetchServesTheFirstRefreshOnly()
{
    DBusMock nm(*m_bus, NM, testing::dbusTestDir() + "/networkmanager_nolvar.py");
    QVERIFY2(nm.start(), qPrintable(nm.error()));
    nm.call("/org/freedesktop", "org.freedesktop.DBus.Mock", "AddTypedConnection",
            {"dsl", "pppoe", Activated, -1, true});
    nm.call("/org/freedesktop", "org.freedesktop.DBus.Mock", "SetGlobalConnectionState", {70u});

    os::nix::LinuxSystem system([this] { return m_bus->connection(); }, emptyKernel(), QProcessEnvironment());
    system.prefetchStatus();
    // The refresh takes both answers as they were found together, though the state changed after the addresses
    // were read: the connection kind comes from the same snapshot.
    const QStringList addresses = system.getIPs();
    // State 20 means disconnected, so an answer asked for now would be "<not connected>" instead
    // of the modem.
    nm.call("/org/freedesktop", "org.freedesktop.DBus.Mock", "SetGlobalConnectionState", {20u});
    QCOMPARE(kindOf(system), "Modem Connection");
    // Compared with a system that has fetched nothing ahead. It gets an unconnected bus, as
    // reading the addresses does not depend on D-Bus.
    QCOMPARE(addresses, os::nix::LinuxSystem([] { return QDBusConnection(QString()); }).getIPs());
    // The next refresh asks anew.
    QCOMPARE(kindOf(system), "<not connected>");
}

// The interface type is written with a line end, as the kernel does it, so the reader has to cope
// with one.
void TestNetworkStatus::kernelFallback_data()
{
    QTest::addColumn<QString>("routes");
    QTest::addColumn<QString>("iface");
    QTest::addColumn<QString>("arpType");
    QTest::addColumn<bool>("proxy");
    QTest::addColumn<QString>("kind");

    const QString header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    const QString viaEth = header + "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
    const QString viaPpp = header + "ppp0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n";
    QTest::newRow("default route over ethernet") << viaEth << "eth0"
                                                 << "1\n"
                                                 << false << "LAN Connection";
    QTest::newRow("default route over PPP") << viaPpp << "ppp0"
                                            << "512\n"
                                            << false << "Modem Connection";
    QTest::newRow("proxy in the environment") << viaEth << "eth0"
                                              << "1\n"
                                              << true << "Proxy Connection";
    // The type file of eth0 is there, but without a default route it does not make a connection.
    QTest::newRow("no default route") << header << "eth0"
                                      << "1\n"
                                      << false << "<not connected>";
    // A proxy changes the kind of an existing connection and cannot stand in for one.
    QTest::newRow("no default route, proxy set") << header << "eth0"
                                                 << "1\n"
                                                 << true << "<not connected>";
}

void TestNetworkStatus::kernelFallback()
{
    QFETCH(QString, routes);
    QFETCH(QString, iface);
    QFETCH(QString, arpType);
    QFETCH(bool, proxy);
    QFETCH(QString, kind);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Creates the folders on the way, needed for "net/eth0/type". The file is closed, and so
    // written out, when the function ends.
    const auto write = [&](const QString& path, const QString& text) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    };
    // Copies the kernel's layout on a small scale: a route table, and for each interface a folder
    // with its type file, as under /sys/class/net. The interface found in the first is looked up
    // in the second.
    write(dir.filePath("route"), routes);
    write(dir.filePath("net/" + iface + "/type"), arpType);
    QProcessEnvironment env;
    if (proxy)
        env.insert("http_proxy", "http://proxy.example:3128");

    // Nobody owns NetworkManager's name on this bus.
    os::nix::LinuxSystem system([this] { return m_bus->connection(); }, {dir.filePath("route"), dir.filePath("net")},
                                env);
    // The bus is connected and working here, so this is the case of NetworkManager not running,
    // not of D-Bus being absent.
    QCOMPARE(kindOf(system), kind);
}

QTEST_GUILESS_MAIN(TestNetworkStatus)
#include "tst_networkstatus.moc"
