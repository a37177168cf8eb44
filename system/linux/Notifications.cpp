#include "Notifications.h"

#include "DBusNames.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>

namespace {

// The notification's icon as pixels, so it shows even where the program is not installed with its icon theme.
struct NotificationImage {
    int width = 0;
    int height = 0;
    int rowStride = 0;
    bool hasAlpha = true;
    int bitsPerSample = 8;
    int channels = 4;
    QByteArray data;
};

QDBusArgument& operator<<(QDBusArgument& argument, const NotificationImage& image)
{
    argument.beginStructure();
    argument << image.width << image.height << image.rowStride << image.hasAlpha << image.bitsPerSample
             << image.channels << image.data;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, NotificationImage& image)
{
    argument.beginStructure();
    argument >> image.width >> image.height >> image.rowStride >> image.hasAlpha >> image.bitsPerSample >>
        image.channels >> image.data;
    argument.endStructure();
    return argument;
}

constexpr uchar CriticalUrgency = 2;
// The calls are asynchronous, so a server may take its time (GNOME Shell answers from its script engine).
constexpr int ServerTimeoutMs = 10000;
constexpr int IconSize = 48;

QVariantMap hints()
{
    QVariantMap hints{
        {QStringLiteral("urgency"), QVariant::fromValue(CriticalUrgency)},
        {QStringLiteral("desktop-entry"), QGuiApplication::desktopFileName()},
    };
    const QIcon icon = QGuiApplication::windowIcon();
    if (!icon.isNull()) {
        const QImage pixels = icon.pixmap(IconSize).toImage().convertToFormat(QImage::Format_RGBA8888);
        NotificationImage image;
        image.width = pixels.width();
        image.height = pixels.height();
        image.rowStride = static_cast<int>(pixels.bytesPerLine());
        image.data = QByteArray(reinterpret_cast<const char*>(pixels.constBits()), pixels.sizeInBytes());
        hints.insert(QStringLiteral("image-data"), QVariant::fromValue(image));
    }
    return hints;
}

} // namespace

Q_DECLARE_METATYPE(NotificationImage)

namespace os::nix {

const QString PowerOffNotification::CancelAction = QStringLiteral("cancel-power-off");
const QString PowerOffNotification::CancelActionText = QStringLiteral("Cancel power-off");

PowerOffNotification::PowerOffNotification(std::function<QDBusConnection()> bus, QObject* parent)
    : QObject(parent)
    , m_busFactory(std::move(bus))
{}

void PowerOffNotification::show(const QString& summary, const QString& body, std::function<void()> cancel)
{
    m_summary = summary;
    m_body = body;
    m_cancel = std::move(cancel);
    m_closeWhenShown = false;
    if (!m_bus) {
        m_bus = m_busFactory();
        connectSignals();
    }
    if (m_sending) {
        m_resend = true;
        return;
    }
    send();
}

void PowerOffNotification::close()
{
    m_cancel = nullptr;
    m_resend = false;
    if (m_sending) {
        m_closeWhenShown = true;
        return;
    }
    if (m_id == 0 || !m_bus)
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(dbus::NotificationsService, dbus::NotificationsPath,
                                       dbus::NotificationsInterface, QStringLiteral("CloseNotification"));
    call << m_id;
    m_bus->asyncCall(call, ServerTimeoutMs);
    m_id = 0;
}

void PowerOffNotification::connectSignals()
{
    qDBusRegisterMetaType<NotificationImage>();
    // GNOME Shell sends it to the connection that asked for the notification, and to no one else. A notification
    // the user dismissed keeps its id here: a later request that names it gets a new one from the server.
    m_bus->connect(dbus::NotificationsService, dbus::NotificationsPath, dbus::NotificationsInterface,
                   QStringLiteral("ActionInvoked"), this, SLOT(actionInvoked(quint32, QString)));
}

// Asynchronous: a server that is slow to answer, or none at all, must not hold the window up.
void PowerOffNotification::send()
{
    QDBusMessage call = QDBusMessage::createMethodCall(dbus::NotificationsService, dbus::NotificationsPath,
                                                       dbus::NotificationsInterface, QStringLiteral("Notify"));
    // No expiry: the warning stays until the power-off happens or is cancelled.
    call << QCoreApplication::applicationName() << m_id << QGuiApplication::desktopFileName() << m_summary << m_body
         << QStringList{CancelAction, CancelActionText} << hints() << qint32(0);
    m_sending = true;
    auto* watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(call, ServerTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_sending = false;
        const QDBusPendingReply<quint32> reply = *watcher;
        m_id = reply.isValid() ? reply.value() : 0;
        if (m_closeWhenShown) {
            m_closeWhenShown = false;
            close();
        } else if (m_resend) {
            m_resend = false;
            send();
        }
    });
}

void PowerOffNotification::actionInvoked(quint32 id, const QString& action)
{
    if (id == 0 || id != m_id || action != CancelAction || !m_cancel)
        return;
    // The cancel may close this warning and so reset m_cancel: run a copy.
    const std::function<void()> cancel = m_cancel;
    cancel();
}

} // namespace os::nix
