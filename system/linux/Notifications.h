#pragma once

#include <QDBusConnection>
#include <QObject>

#include <functional>
#include <optional>

namespace os::nix {

/**
 * The desktop's own warning of a pending power-off: one notification through org.freedesktop.Notifications,
 * critical (it stays until dealt with, over full-screen windows), with the program's icon and an action that
 * cancels the power-off. A second warning replaces the first. Where no notification server answers, nothing shows
 * and nothing else changes.
 */
class PowerOffNotification final : public QObject {
    Q_OBJECT
public:
    /** `bus` gives the session bus, asked for at the first warning only. */
    explicit PowerOffNotification(std::function<QDBusConnection()> bus, QObject* parent = nullptr);

    /** Shows the warning, or replaces the one that shows; `cancel` runs when the user picks its action. */
    void show(const QString& summary, const QString& body, std::function<void()> cancel);
    /** Takes the warning down, if one shows or is on its way. */
    void close();

    /** The server's id for the warning last put up and not taken down since; 0 when there is none. */
    quint32 id() const { return m_id; }

    /** The action's key and its text on the button. */
    static const QString CancelAction;
    static const QString CancelActionText;

private slots:
    void actionInvoked(quint32 id, const QString& action);

private:
    void send();
    void connectSignals();

    std::function<QDBusConnection()> m_busFactory;
    std::optional<QDBusConnection> m_bus;
    quint32 m_id = 0;
    // A Notify under way: what to do once the server has answered it.
    bool m_sending = false;
    bool m_resend = false;
    bool m_closeWhenShown = false;
    QString m_summary;
    QString m_body;
    std::function<void()> m_cancel;
};

} // namespace os::nix
