/*
 * Runs a dbus-daemon and dbusmock services for tests that need a system bus, without touching the
 * machine's own. PrivateBus::start reads the address the daemon prints and puts it into
 * DBUS_SYSTEM_BUS_ADDRESS, and the destructor puts the old value back. PrivateBus::connection
 * compares that variable with the stored address before it connects, and DBusMock gets its
 * connections there too. A DBusMock keeps a reference to its bus, so the bus must be started first
 * and outlive the mock.
 */
#include "PrivateBus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QThread>

namespace testing {

namespace {

// The machine's own system bus, which no test may reach.
bool isMachineBus(const QString& address)
{
    // An empty address counts as the machine's, which covers a bus not yet started and a daemon
    // that printed nothing. The path is searched for inside the address, so
    // "unix:path=/run/dbus/system_bus_socket,guid=..." matches too.
    return address.isEmpty() || address.contains(QLatin1String("/run/dbus/system_bus_socket"));
}

} // namespace

QString dbusTestDir()
{
    return QStringLiteral(NOLVAR_TEST_DBUS_DIR);
}

PrivateBus::PrivateBus()
{
    static int counter = 0;
    // Qt looks up connections by name across the whole process, so two buses sharing a name would
    // share a connection. The first bus gets "nolvar-private-bus-1", the next one 2.
    m_connectionName = QStringLiteral("nolvar-private-bus-%1").arg(++counter);
}

PrivateBus::~PrivateBus()
{
    QDBusConnection::disconnectFromBus(m_connectionName);
    if (m_daemon.state() != QProcess::NotRunning) {
        // Asks politely first and kills after five seconds; the second wait reaps the killed
        // process.
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
    if (m_hadPreviousAddress)
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_previousAddress);
    else
        qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

bool PrivateBus::start()
{
    // --nofork keeps the daemon our child, so we reap it ourselves.
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + dbusTestDir() + QStringLiteral("/private-bus.conf"),
                    QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(5000)) {
        m_error = QStringLiteral("dbus-daemon did not start: ") + m_daemon.errorString();
        return false;
    }
    // The daemon prints its address once it listens. Each wait lasts at most 100 ms so the
    // deadline is looked at again; after ten seconds readLine takes what is there, and an empty
    // result is turned down by isMachineBus.
    QDeadlineTimer deadline(10000);
    while (!m_daemon.canReadLine() && !deadline.hasExpired())
        m_daemon.waitForReadyRead(100);
    m_address = QString::fromLocal8Bit(m_daemon.readLine()).trimmed();
    if (isMachineBus(m_address)) {
        m_error = QStringLiteral("dbus-daemon gave no private address");
        return false;
    }
    // qgetenv returns an empty array for an unset and for an empty variable alike, so the flag is
    // what lets the destructor tell them apart. Both are read before qputenv overwrites the value.
    m_hadPreviousAddress = qEnvironmentVariableIsSet("DBUS_SYSTEM_BUS_ADDRESS");
    m_previousAddress = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.toLocal8Bit());
    // Must come after qputenv: connection() refuses while the variable differs from m_address.
    if (!connection().isConnected()) {
        m_error = QStringLiteral("cannot connect to the private bus at ") + m_address;
        return false;
    }
    return true;
}

QDBusConnection PrivateBus::connection() const
{
    // No connection is registered under "nolvar-refused", so the object returned is a disconnected
    // one and callers need just isConnected().
    if (isMachineBus(m_address) || qgetenv("DBUS_SYSTEM_BUS_ADDRESS") != m_address.toLocal8Bit())
        return QDBusConnection(QStringLiteral("nolvar-refused"));
    // With a name already in use Qt returns the existing connection, so repeated calls share one.
    return QDBusConnection::connectToBus(m_address, m_connectionName);
}

DBusMock::DBusMock(const PrivateBus& bus, QString busName, QString templateName, QString parameters)
    : m_bus(bus)
    , m_busName(std::move(busName))
    , m_template(std::move(templateName))
    , m_parameters(std::move(parameters))
{}

DBusMock::~DBusMock()
{
    stop();
}

bool DBusMock::start()
{
    const QDBusConnection bus = m_bus.connection();
    if (!bus.isConnected()) {
        m_error = QStringLiteral("refusing to start a mock: no private bus");
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // "--system" makes the mock use this variable, so it lands on the private bus. The session bus
    // address is taken out to keep the mock from finding the user's session.
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_bus.address());
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The mock logs every call on its standard output: unread, a pipe would fill and stop it.
    m_process.setStandardOutputFile(QProcess::nullDevice());
    QStringList args{QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"), QStringLiteral("-t"),
                     m_template};
    if (!m_parameters.isEmpty())
        args << QStringLiteral("-p") << m_parameters;
    // Debian's interpreter: it is the one with the dbus module.
    m_process.start(QStringLiteral("/usr/bin/python3"), args);
    if (!m_process.waitForStarted(5000)) {
        m_error = QStringLiteral("python3 -m dbusmock did not start: ") + m_process.errorString();
        return false;
    }
    // A started process is not yet a ready service: Python still has to load dbusmock and the
    // template. Owning the bus name is the sign that calls will be answered.
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        if (bus.interface()->isServiceRegistered(m_busName))
            return true;
        if (m_process.state() == QProcess::NotRunning) {
            m_error = QStringLiteral("dbusmock exited early");
            return false;
        }
        QThread::msleep(50);
    }
    m_error = QStringLiteral("dbusmock did not take ") + m_busName;
    return false;
}

void DBusMock::stop()
{
    // Makes a second stop harmless, as when a test stops the mock and the destructor then does so
    // again.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(5000);
    // Wait until the bus has let go of the name, so the next test starts from an empty bus.
    const QDBusConnection bus = m_bus.connection();
    QDeadlineTimer deadline(5000);
    while (bus.isConnected() && bus.interface()->isServiceRegistered(m_busName) && !deadline.hasExpired())
        QThread::msleep(20);
}

QDBusMessage DBusMock::call(const QString& path, const QString& interface, const QString& method,
                            const QVariantList& arguments) const
{
    QDBusMessage message = QDBusMessage::createMethodCall(m_busName, path, interface, method);
    message.setArguments(arguments);
    return m_bus.connection().call(message, QDBus::Block, 5000);
}

} // namespace testing
