#include "Attention.h"

#include <QGuiApplication>
#include <QTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace os::nix {

namespace {

// Set for the one request: a token that no one issued.
constexpr char ActivationTokenVariable[] = "XDG_ACTIVATION_TOKEN";
constexpr char AttentionToken[] = "nolvar-attention";

} // namespace

void askForAttention(QWindow* window)
{
    if (!window)
        return;
    if (QGuiApplication::platformName().startsWith(QStringLiteral("wayland"))) {
        // Qt 6.4's QWindow::alert does nothing on Wayland. KWin answers a request for activation with a token it
        // did not issue with the attention mark instead of the focus: tried with KWin 5.27.5 and Qt 6.4.2 (Debian
        // 12) and KWin 6.3.6 and Qt 6.8.2 (Debian 13), as e2e_wayland_kwin and e2e_wayland_kwin_trixie check. GNOME
        // Shell 43 and 48 show each such request as a new banner, so on GNOME nothing asks (LinuxSystem).
        qputenv(ActivationTokenVariable, AttentionToken);
        window->requestActivate();
        qunsetenv(ActivationTokenVariable);
        return;
    }
    // Qt's xcb alert keeps a note that it asked, and asks again only once activation clears the note; a window
    // manager may take the mark down while the window stays inactive, so the note is cleared first, by the name
    // of the private slot that clears it (Qt 6.4.2 and 6.8.2 both have it; without it, alert alone asks). Tried
    // under Xvfb without a window manager (e2e_window) and with tst_attention's fakes; no window manager that
    // takes the mark down itself was tried.
    if (window->metaObject()->indexOfMethod("_q_clearAlert()") >= 0)
        QMetaObject::invokeMethod(window, "_q_clearAlert");
    window->alert(0);
}

AttentionKeeper::AttentionKeeper(QWindow* window, std::function<void()> ask, int firstLookMs)
    : QObject(window)
    , m_window(window)
    , m_ask(std::move(ask))
{
    connect(window, &QWindow::activeChanged, this, &AttentionKeeper::activeChanged);
    // A window that never became active never loses activation either.
    QTimer::singleShot(firstLookMs, this, [this] {
        if (m_window && !m_window->isActive())
            m_ask();
    });
}

void AttentionKeeper::activeChanged()
{
    // Coming back takes the mark down, on the desktop and in Qt's own note of it.
    if (m_window && !m_window->isActive())
        m_ask();
}

void AttentionKeeper::markSeen(bool shown)
{
    const bool dropped = m_markShown && !shown;
    m_markShown = shown;
    if (dropped && m_window && !m_window->isActive())
        m_ask();
}

namespace {

using Reply = std::unique_ptr<void, decltype(&std::free)>;

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    const Reply reply(xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? static_cast<xcb_intern_atom_reply_t*>(reply.get())->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

X11AttentionWatch::X11AttentionWatch(QWindow* window, AttentionKeeper& keeper)
    : m_window(window)
    , m_keeper(keeper)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    auto* connection = x11->connection();
    m_connection = connection;
    m_state = internAtom(connection, "_NET_WM_STATE");
    m_demandsAttention = internAtom(connection, "_NET_WM_STATE_DEMANDS_ATTENTION");
    qGuiApp->installNativeEventFilter(this);
}

X11AttentionWatch::~X11AttentionWatch()
{
    if (m_connection && qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
}

bool X11AttentionWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (!m_window || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
    if (change->window == m_window->winId() && change->atom == m_state)
        m_keeper.markSeen(demandsAttention());
    return false;
}

bool X11AttentionWatch::demandsAttention() const
{
    auto* connection = static_cast<xcb_connection_t*>(m_connection);
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, static_cast<xcb_window_t>(m_window->winId()), m_state, XCB_ATOM_ATOM, 0, 64);
    const Reply reply(xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    if (!reply)
        return false;
    auto* property = static_cast<xcb_get_property_reply_t*>(reply.get());
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(property));
    const int count = xcb_get_property_value_length(property) / static_cast<int>(sizeof(xcb_atom_t));
    return std::find(atoms, atoms + count, m_demandsAttention) != atoms + count;
}

} // namespace os::nix
