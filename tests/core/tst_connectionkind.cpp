/*
 * Checks the label texts made from connection flags and from address lists. Each _data slot fills
 * a table, and the slot of the same name runs once per row of it.
 */
#include "core/ConnectionKind.h"

#include <QTest>

class TestConnectionKind : public QObject {
    Q_OBJECT
private slots:
    void labelText_data();
    void labelText();
    void addressLabel_data();
    void addressLabel();
};

void TestConnectionKind::labelText_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<QString>("label");

    QTest::newRow("modem") << true << 0x01u << "Modem Connection";
    QTest::newRow("LAN") << true << 0x02u << "LAN Connection";
    QTest::newRow("proxy") << true << 0x04u << "Proxy Connection";
    QTest::newRow("modem busy") << true << 0x08u << "Modem Busy";
    // Where several bits are set, the highest of the four known ones decides: 0x06 is 0x04 and
    // 0x02, and 0x04 wins.
    QTest::newRow("LAN and proxy: proxy wins") << true << 0x06u << "Proxy Connection";
    QTest::newRow("modem and modem busy: busy wins") << true << 0x09u << "Modem Busy";
    QTest::newRow("modem and LAN: LAN wins") << true << 0x03u << "LAN Connection";
    QTest::newRow("all four bits") << true << 0x0Fu << "Modem Busy";
    QTest::newRow("only bits above 8: empty, not No Connection") << true << 0x30u << "";
    QTest::newRow("connected with no bits: empty") << true << 0x00u << "";
    // 0xF2 has only 0x02 within its low four bits; the upper ones must not disturb the choice.
    QTest::newRow("LAN among unknown bits") << true << 0xF2u << "LAN Connection";
    QTest::newRow("failed query") << false << 0x00u << "No Connection";
    QTest::newRow("failed query ignores flags") << false << 0x02u << "No Connection";
}

void TestConnectionKind::labelText()
{
    QFETCH(bool, connected);
    QFETCH(quint32, flags);
    QFETCH(QString, label);
    // A failed query passes on no kind at all, so "No Connection" has to come from `connected`
    // alone, while a connected state with an empty kind stays empty.
    const QString kind = connected ? core::ConnectionKindText(flags) : QString();
    QCOMPARE(core::ConnectionLabelText(connected, kind), label);
}

void TestConnectionKind::addressLabel_data()
{
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QString>("text");

    // CR LF ends each address, the last included, so an empty list gives empty text.
    QTest::newRow("none") << QStringList{} << "";
    QTest::newRow("one") << QStringList{"192.168.1.10"} << "192.168.1.10\r\n";
    QTest::newRow("two in order") << QStringList{"192.0.2.1", "198.51.100.1"} << "192.0.2.1\r\n198.51.100.1\r\n";
}

void TestConnectionKind::addressLabel()
{
    QFETCH(QStringList, addresses);
    QFETCH(QString, text);
    QCOMPARE(core::AddressLabelText(addresses), text);
}

QTEST_APPLESS_MAIN(TestConnectionKind)
#include "tst_connectionkind.moc"
