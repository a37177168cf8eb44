/*
 * Feeds hand-written connection lists, route tables, interface types and environments to the
 * functions that the Linux connection state is worked out from, and compares the flags, name or
 * yes/no they return. A slot ending in _data fills a table, and the slot without that ending runs
 * once for each row, fetching the columns by name. The input is all in the tables, so no bus,
 * kernel file or application object is needed and the machine's own network has no influence.
 */
#include "system/linux/LinkState.h"

#include "core/ConnectionKind.h"

#include <QTest>

using os::nix::ActiveConnection;

// Lets Qt store the list in a QVariant, which is how addColumn and QFETCH pass values from the
// table to the test.
Q_DECLARE_METATYPE(QList<ActiveConnection>)

class TestLinkState : public QObject {
    Q_OBJECT
private slots:
    void activeConnections_data();
    void activeConnections();
    void defaultRoute_data();
    void defaultRoute();
    void interfaceKind();
    void proxyEnvironment_data();
    void proxyEnvironment();
};

// The flags are bits: 1 for a modem, 2 for a local link, 8 for a modem still dialling. A
// connection that counts for nothing leaves them as they are.
void TestLinkState::activeConnections_data()
{
    QTest::addColumn<QList<ActiveConnection>>("connections");
    QTest::addColumn<quint32>("flags");

    constexpr quint32 activating = 1, activated = 2, deactivating = 3;
    QTest::newRow("none") << QList<ActiveConnection>{} << 0u;
    QTest::newRow("ethernet") << QList<ActiveConnection>{{"802-3-ethernet", activated}} << 2u;
    QTest::newRow("wi-fi") << QList<ActiveConnection>{{"802-11-wireless", activated}} << 2u;
    QTest::newRow("bridge is a local link") << QList<ActiveConnection>{{"bridge", activated}} << 2u;
    // Each of the five types is tested in both states, giving ten rows; addRow puts the type into
    // the row name so a failure tells which one it was.
    for (const char* modem : {"pppoe", "gsm", "cdma", "bluetooth", "adsl"}) {
        QTest::addRow("%s activated is a modem", modem) << QList<ActiveConnection>{{modem, activated}} << 1u;
        QTest::addRow("%s activating is a busy modem", modem) << QList<ActiveConnection>{{modem, activating}} << 8u;
    }
    QTest::newRow("ethernet still activating counts for nothing")
        << QList<ActiveConnection>{{"802-3-ethernet", activating}} << 0u;
    QTest::newRow("deactivating counts for nothing") << QList<ActiveConnection>{{"pppoe", deactivating}} << 0u;
    // The VPN stands first in the list, so this also shows that a type without a flag does not end
    // the search.
    QTest::newRow("a VPN adds nothing to its link")
        << QList<ActiveConnection>{{"vpn", activated}, {"802-3-ethernet", activated}} << 2u;
    QTest::newRow("loopback is no connection") << QList<ActiveConnection>{{"loopback", activated}} << 0u;
    // Local link and busy modem are combined: 2 | 8 = 10.
    QTest::newRow("LAN and a dialling modem")
        << QList<ActiveConnection>{{"802-3-ethernet", activated}, {"gsm", activating}} << 10u;
}

void TestLinkState::activeConnections()
{
    QFETCH(QList<ActiveConnection>, connections);
    QFETCH(quint32, flags);
    QCOMPARE(os::nix::activeConnectionFlags(connections), flags);
}

// Tables in the layout of /proc/net/route. A default route has an all-zero destination and mask,
// and bit 1 of the flags says that the route is up.
void TestLinkState::defaultRoute_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("interface");

    const QString header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    QTest::newRow("default via eth0") << header + "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                                                  "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
                                      << "eth0";
    // The better route is listed second, 50 against 600, so taking the first match would fail. It
    // also has no gateway (flags 0001), so a gateway must not be demanded.
    QTest::newRow("lowest metric wins") << header + "wlan0\t00000000\t0102A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
                                                    "ppp0\t00000000\t00000000\t0001\t0\t0\t50\t00000000\t0\t0\t0\n"
                                        << "ppp0";
    // The route is up, but its destination is not zero, so it leads to one subnet only.
    QTest::newRow("only a subnet route") << header + "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
                                         << "";
    // Flags 0002 has the gateway bit without the up bit, so the route is passed over despite its
    // zero destination.
    QTest::newRow("default route that is down")
        << header + "eth0\t00000000\t0102A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n"
        << "";
    QTest::newRow("empty table") << header << "";
    // Not even a header line, so the parser may not count on one.
    QTest::newRow("no file content") << ""
                                     << "";
}

void TestLinkState::defaultRoute()
{
    QFETCH(QString, table);
    QFETCH(QString, interface);
    QCOMPARE(os::nix::defaultRouteInterface(table), interface);
}

// The first argument is the interface type the kernel gives, 512 for PPP and 1 for Ethernet.
// Without one the name has to decide: "ppp1" is a modem, and "enp0s3" falls to the local network.
void TestLinkState::interfaceKind()
{
    QCOMPARE(os::nix::interfaceFlags(512, "ppp0"), quint32(core::ConnectionModem));
    QCOMPARE(os::nix::interfaceFlags(512, "wwan0"), quint32(core::ConnectionModem));
    QCOMPARE(os::nix::interfaceFlags(1, "eth0"), quint32(core::ConnectionLan));
    QCOMPARE(os::nix::interfaceFlags(std::nullopt, "ppp1"), quint32(core::ConnectionModem));
    QCOMPARE(os::nix::interfaceFlags(std::nullopt, "enp0s3"), quint32(core::ConnectionLan));
}

void TestLinkState::proxyEnvironment_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("proxy");

    QTest::newRow("nothing set") << ""
                                 << "" << false;
    QTest::newRow("http_proxy") << "http_proxy"
                                << "http://proxy:3128" << true;
    QTest::newRow("https_proxy") << "https_proxy"
                                 << "http://proxy:3128" << true;
    QTest::newRow("all_proxy") << "all_proxy"
                               << "socks5://proxy:1080" << true;
    QTest::newRow("HTTP_PROXY") << "HTTP_PROXY"
                                << "http://proxy:3128" << true;
    // A value of blanks counts as not set.
    QTest::newRow("empty value") << "http_proxy"
                                 << "  " << false;
    // no_proxy lists hosts to reach directly and names no proxy itself.
    QTest::newRow("no_proxy alone") << "no_proxy"
                                    << "localhost" << false;
}

void TestLinkState::proxyEnvironment()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(bool, proxy);
    // Built from nothing rather than from the system, so a proxy set on the machine running the
    // test cannot change a result.
    QProcessEnvironment env;
    if (!name.isEmpty())
        env.insert(name, value);
    QCOMPARE(os::nix::proxyInEnvironment(env), proxy);
}

QTEST_APPLESS_MAIN(TestLinkState)
#include "tst_linkstate.moc"
