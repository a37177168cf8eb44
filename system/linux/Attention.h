#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QWindow>

#include <functional>

namespace os::nix {

/**
 * Asks the desktop to put up `window`'s attention mark, the way the platform Qt runs on takes such a request: on
 * Wayland through xdg-activation, on X11 through Qt's alert. Nothing where the window is gone.
 */
void askForAttention(QWindow* window);

/**
 * Keeps a window's attention mark up while the window is not active: the desktop shows the mark its own way (a
 * task manager blinks the entry) and keeps it until the user comes back, so it is asked for when the window loses
 * activation, once shortly after the window first shows where it is not active then, and again when the desktop
 * takes the mark down while the window is still inactive. Nothing runs on a timer.
 */
class AttentionKeeper final : public QObject {
public:
    /**
     * `ask` puts the mark up for `window`; the first look comes `firstLookMs` after this is made. A second by
     * default: the window manager activates a newly shown window a moment after it maps, so an earlier look would
     * ask for attention for a window about to become active, and the entry blink at every start.
     */
    AttentionKeeper(QWindow* window, std::function<void()> ask, int firstLookMs = 1000);

    /** What the desktop shows on the window now: the mark (true) or none (false). */
    void markSeen(bool shown);

private:
    void activeChanged();

    QPointer<QWindow> m_window;
    std::function<void()> m_ask;
    bool m_markShown = false;
};

/**
 * On X11, tells an AttentionKeeper what the window manager shows: each change of the window's _NET_WM_STATE is read
 * for _NET_WM_STATE_DEMANDS_ATTENTION. Does nothing on other platforms.
 */
class X11AttentionWatch final : public QAbstractNativeEventFilter {
public:
    X11AttentionWatch(QWindow* window, AttentionKeeper& keeper);
    ~X11AttentionWatch() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    bool demandsAttention() const;

    QPointer<QWindow> m_window;
    AttentionKeeper& m_keeper;
    void* m_connection = nullptr;
    quint32 m_state = 0;
    quint32 m_demandsAttention = 0;
};

} // namespace os::nix
