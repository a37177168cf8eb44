#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QString>

#include <memory>

namespace testing {

/**
 * A dbus-daemon of the test's own, standing in for the system bus: DBUS_SYSTEM_BUS_ADDRESS points at it for this
 * process and its children while it runs. Refuses to hand out a connection to any other bus.
 */
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();

    /** Starts the daemon; false (with a reason in error()) when it could not be started. */
    bool start();
    QString error() const { return m_error; }
    QString address() const { return m_address; }

    /** A connection to this bus; a disconnected one if DBUS_SYSTEM_BUS_ADDRESS no longer names it. */
    QDBusConnection connection() const;

private:
    QProcess m_daemon;
    QString m_address;
    QString m_error;
    QString m_connectionName;
    QByteArray m_previousAddress;
    bool m_hadPreviousAddress = false;
};

/** A python3-dbusmock service on a PrivateBus, from a stock template name or a template file. */
class DBusMock {
public:
    DBusMock(const PrivateBus& bus, QString busName, QString templateName, QString parameters = QString());
    ~DBusMock();

    /** Starts the mock and waits until it owns its bus name; false (with error()) otherwise. */
    bool start();
    QString error() const { return m_error; }
    void stop();

    /** Calls a method of the mock on `path` and `interface`; the reply, or an error reply. */
    QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments = {}) const;

private:
    const PrivateBus& m_bus;
    QString m_busName;
    QString m_template;
    QString m_parameters;
    QProcess m_process;
    QString m_error;
};

/** The folder of the project's D-Bus test files (bus config, mock templates). */
QString dbusTestDir();

} // namespace testing
