// The desktop's warning of a pending power-off against python3-dbusmock's notification server on a private bus.
#include "system/linux/Notifications.h"

#include "support/PrivateBus.h"

#include <QDBusArgument>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QTest>

using os::nix::PowerOffNotification;
using testing::DBusMock;
using testing::PrivateBus;

namespace {

// Drives PowerOffNotification against a mocked notification server and checks both the D-Bus calls
// it sends and how it takes the signals that come back. One private bus lasts the whole run, while
// init() starts a fresh server for each test and cleanup() drops it. A test builds its warning
// through make(), waits for the server's answer by polling id(), reads the server's log through
// calls() and plays the user's click through emitSignal(). Where cancelling matters, the callback
// raises m_cancels, which is then compared with the expected count.
const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");
const QString Summary = QStringLiteral("This PC powers off at 18:04:26 (in 30 s)");
const QString Body = QStringLiteral("you have to shutdown");

} // namespace

class TestNotification : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void showsACriticalWarningWithItsAction();
    void secondWarningReplacesTheFirst();
    void actionCancels_data();
    void actionCancels();
    void closeTakesItDown();
    void closeBeforeTheServerAnswered();
    void noServerChangesNothing();

private:
    // Each call of `method` the server received, its arguments in order.
    QList<QVariantList> calls(const QString& method) const;
    void emitSignal(const QString& name, const QString& signature, const QVariantList& arguments) const;
    PowerOffNotification* make();

    // Declared in the order of dependence: members are destroyed in reverse, so the warning goes
    // before the server and the server before the bus.
    std::unique_ptr<PrivateBus> m_bus;
    std::unique_ptr<DBusMock> m_server;
    std::unique_ptr<PowerOffNotification> m_warning;
    int m_cancels = 0;
};

void TestNotification::initTestCase()
{
    // Both names come back in the Notify call: the application name as its first argument, the
    // desktop file name as the icon and as the desktop-entry hint. They differ so that a mix-up
    // shows.
    QGuiApplication::setApplicationName(QStringLiteral("Vimbrel"));
    QGuiApplication::setDesktopFileName(QStringLiteral("nolvar"));
    // A plain red icon of known size makes the image hint predictable down to its bytes.
    QPixmap pixels(48, 48);
    pixels.fill(Qt::red);
    QGuiApplication::setWindowIcon(QIcon(pixels));
    m_bus = std::make_unique<PrivateBus>();
    // A failure here keeps Qt Test from running the test functions, so they can count on a started
    // bus.
    if (!m_bus->start())
        QFAIL(qPrintable(m_bus->error()));
}

void TestNotification::init()
{
    // A new server per test starts with an empty call log and counts its ids from 1 again, which
    // closeBeforeTheServerAnswered() relies on.
    m_server = std::make_unique<DBusMock>(*m_bus, Service, QStringLiteral("notification_daemon"));
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    m_cancels = 0;
}

void TestNotification::cleanup()
{
    // The warning goes first, while its server still runs. noServerChangesNothing() has already
    // dropped the server; resetting an empty pointer does nothing.
    m_warning.reset();
    m_server.reset();
}

// Replaces the test's warning. The returned pointer is borrowed from m_warning and ends with the
// next make() or with cleanup().
PowerOffNotification* TestNotification::make()
{
    // The warning is handed a function that yields the connection. It captures this and reads
    // m_bus, so the bus has to outlive the warning.
    m_warning = std::make_unique<PowerOffNotification>([this] { return m_bus->connection(); });
    return m_warning.get();
}

// Unpacks the mock's log, an array of structures holding a timestamp and the call's argument list.
// A method that was not called gives an empty list.
QList<QVariantList> TestNotification::calls(const QString& method) const
{
    const QDBusMessage reply = m_server->call(Path, "org.freedesktop.DBus.Mock", "GetMethodCalls", {method});
    const QDBusArgument recorded = reply.arguments().value(0).value<QDBusArgument>();
    QList<QVariantList> found;
    recorded.beginArray();
    while (!recorded.atEnd()) {
        recorded.beginStructure();
        // The timestamp is of no use here, but the fields have to be read in their order to reach
        // the arguments.
        quint64 when = 0;
        QVariantList args;
        recorded >> when >> args;
        recorded.endStructure();
        found << args;
    }
    recorded.endArray();
    return found;
}

void TestNotification::emitSignal(const QString& name, const QString& signature, const QVariantList& arguments) const
{
    // The mock itself sends the signal, so it reaches the warning from the server's own name and
    // path. The signature tells the mock how to type the values: "us" is a uint32 and a string.
    const QDBusMessage reply =
        m_server->call(Path, "org.freedesktop.DBus.Mock", "EmitSignal", {Interface, name, signature, arguments});
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
}

void TestNotification::showsACriticalWarningWithItsAction()
{
    PowerOffNotification* warning = make();
    warning->show(Summary, Body, [this] { ++m_cancels; });
    // id() stays 0 until the server has answered, so a non-zero id also means that the Notify is
    // in the log.
    QTRY_VERIFY(warning->id() != 0);

    const QList<QVariantList> notified = calls("Notify");
    QCOMPARE(notified.size(), 1);
    const QVariantList& args = notified[0];
    QCOMPARE(args.value(0).toString(), "Vimbrel");
    // The id to replace: 0 for a first warning, as there is nothing to replace yet.
    QCOMPARE(args.value(1).toUInt(), 0u);
    QCOMPARE(args.value(2).toString(), "nolvar");
    QCOMPARE(args.value(3).toString(), Summary);
    QCOMPARE(args.value(4).toString(), Body);
    // Actions travel as one flat list of key and label in turn, so a single button makes two
    // strings.
    QCOMPARE(args.value(5).toStringList(), (QStringList{PowerOffNotification::CancelAction, "Cancel power-off"}));
    QCOMPARE(args.value(7).toInt(), 0); // never expires
    const QVariantMap hints = qdbus_cast<QVariantMap>(args.value(6));
    // A hint may arrive wrapped in a QDBusVariant or bare; this gives the inner value in both
    // cases, and an invalid QVariant for a missing key.
    const auto hint = [&](const QString& key) {
        const QVariant value = hints.value(key);
        return value.canConvert<QDBusVariant>() ? value.value<QDBusVariant>().variant() : value;
    };
    // The type is checked apart from the value, because an int of 2 would pass the next comparison
    // as well, while the hint has to be a byte.
    QCOMPARE(hint("urgency").metaType(), QMetaType::fromType<uchar>());
    QCOMPARE(hint("urgency").toUInt(), 2u);
    QCOMPARE(hint("desktop-entry").toString(), "nolvar");
    // The icon's pixels: 48 × 48 RGBA, red.
    QVERIFY2(hints.contains("image-data"), qPrintable(hints.keys().join(u", ")));
    const QDBusArgument image = hint("image-data").value<QDBusArgument>();
    // Three ints, a bool, two ints and a byte array; the reads below must follow this order.
    QCOMPARE(image.currentSignature(), "(iiibiiay)");
    int width = 0, height = 0, stride = 0, bits = 0, channels = 0;
    bool alpha = false;
    QByteArray data;
    image.beginStructure();
    image >> width >> height >> stride >> alpha >> bits >> channels >> data;
    image.endStructure();
    // The stride is the bytes in one row: 48 pixels of 4 channels, 8 bits each, make 192 with no
    // padding.
    QCOMPARE(QList<int>({width, height, stride, bits, channels}), QList<int>({48, 48, 48 * 4, 8, 4}));
    QVERIFY(alpha);
    QCOMPARE(data.size(), 48 * 48 * 4);
    // The length is given because the text holds zero bytes: without it the array would end after
    // the first byte.
    QCOMPARE(data.left(4), QByteArray("\xff\x00\x00\xff", 4));
    QCOMPARE(m_cancels, 0);
}

void TestNotification::secondWarningReplacesTheFirst()
{
    PowerOffNotification* warning = make();
    warning->show(Summary, Body, [] {});
    QTRY_VERIFY(warning->id() != 0);
    // Kept before the second show(), to compare with the id which that call asks to replace.
    const quint32 first = warning->id();
    warning->show(QStringLiteral("This PC powers off at 18:04:36 (in 30 s)"), Body, [] {});
    // The second Notify is waited for through the log, since id() is already non-zero from the
    // first and would tell nothing.
    QTRY_COMPARE(calls("Notify").size(), 2);
    QCOMPARE(calls("Notify")[1].value(1).toUInt(), first);
    QCOMPARE(calls("Notify")[1].value(3).toString(), "This PC powers off at 18:04:36 (in 30 s)");
    // A replacement keeps its number, so the id settles on the first one again.
    QTRY_COMPARE(warning->id(), first);
}

void TestNotification::actionCancels_data()
{
    QTest::addColumn<bool>("sameId");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("cancels");
    // Only the cancel key together with the warning's own id counts. The other two rows each get
    // one of the two wrong.
    QTest::newRow("its cancel action") << true << PowerOffNotification::CancelAction << 1;
    QTest::newRow("default action (the body clicked)") << true << "default" << 0;
    QTest::newRow("another notification's action") << false << PowerOffNotification::CancelAction << 0;
}

void TestNotification::actionCancels()
{
    QFETCH(bool, sameId);
    QFETCH(QString, action);
    QFETCH(int, cancels);
    PowerOffNotification* warning = make();
    warning->show(Summary, Body, [this] { ++m_cancels; });
    QTRY_VERIFY(warning->id() != 0);

    // Adding 7 gives an id that belongs to no warning here: with the fresh server's first id of 1,
    // the signal carries 8.
    emitSignal("ActionInvoked", "us", {warning->id() + (sameId ? 0 : 7), action});
    // A fixed wait, because a cancel that must not come cannot be polled for. It also gives the
    // expected one time to arrive.
    QTest::qWait(300);
    QCOMPARE(m_cancels, cancels);
}

void TestNotification::closeTakesItDown()
{
    PowerOffNotification* warning = make();
    warning->show(Summary, Body, [this] { ++m_cancels; });
    QTRY_VERIFY(warning->id() != 0);
    // Saved now, since close() sets id() to 0 at once, without waiting for the server.
    const quint32 id = warning->id();

    warning->close();
    QCOMPARE(warning->id(), 0u);
    QTRY_COMPARE(calls("CloseNotification").size(), 1);
    QCOMPARE(calls("CloseNotification")[0].value(0).toUInt(), id);
    // Closed: its action no longer cancels, and a second close asks nothing.
    emitSignal("ActionInvoked", "us", {id, PowerOffNotification::CancelAction});
    warning->close();
    QTest::qWait(300);
    QCOMPARE(m_cancels, 0);
    QCOMPARE(calls("CloseNotification").size(), 1);
}

void TestNotification::closeBeforeTheServerAnswered()
{
    PowerOffNotification* warning = make();
    warning->show(Summary, Body, [this] { ++m_cancels; });
    warning->close(); // the Notify is still on its way
    // The close can be sent only once the Notify reply has brought an id. Polling runs the event
    // loop, which lets that reply in.
    QTRY_COMPARE(calls("CloseNotification").size(), 1);
    QCOMPARE(calls("Notify").size(), 1);
    QCOMPARE(calls("CloseNotification")[0].value(0).toUInt(), 1u); // the id the server gave
    QCOMPARE(warning->id(), 0u);
}

void TestNotification::noServerChangesNothing()
{
    // With the server gone before the warning is made, nobody owns the service name on the bus.
    m_server.reset();
    PowerOffNotification* warning = make();
    warning->show(Summary, Body, [this] { ++m_cancels; });
    // Closing and showing again with no answer in between has to leave no id behind and must not
    // run the callback.
    warning->close();
    warning->show(Summary, Body, [this] { ++m_cancels; });
    QTest::qWait(300);
    QCOMPARE(warning->id(), 0u);
    QCOMPARE(m_cancels, 0);
}

// Creates a GUI application object before the tests run, which the QPixmap in initTestCase()
// needs.
QTEST_MAIN(TestNotification)
#include "tst_notification.moc"
