#pragma once

#include <QObject>
#include <QTimer>

namespace forms {

/**
 * A window's timer, enabled from creation: OnTimer every `interval` ms on the GUI thread, modal loops included.
 * A wall-clock timer ticks a few milliseconds after each multiple of its interval on the wall clock, so a
 * one-second timer ticks just after the second changes, re-aligning itself after every tick whatever the
 * handler took. All wall-clock timers of a thread share one wake-up per boundary: at a boundary the timers due
 * there tick in the order they were made, each from the event loop, so a handler that opens a modal box holds
 * back none of the others.
 */
class TTimer : public QObject {
    Q_OBJECT
public:
    enum class Alignment { None, WallClock };

    TTimer(int interval, Alignment alignment, QObject* parent = nullptr);
    ~TTimer() override;

    int interval() const { return m_interval; }
    Alignment alignment() const { return m_alignment; }
    /** Whether it ticks (each timer is enabled from creation). */
    bool enabled() const;
    /** Stops (false) or resumes (true) its ticks; a wall-clock timer resumes on its next boundary. */
    void setEnabled(bool enabled);
    /** Milliseconds until the next tick; -1 while disabled. */
    int remaining() const;
    /** Ticks once now, from the event loop, enabled or not (as at a boundary: after the ticks already due). */
    void tickNow();

    /** How long after the wall-clock boundary a wall-clock tick is due. */
    static constexpr int BoundarySlackMs = 2;

signals:
    void OnTimer();

private:
    friend class WallClockTicker;
    void tick();

    int m_interval;
    Alignment m_alignment;
    bool m_enabled = true;
    QTimer m_timer; // Alignment::None only
};

} // namespace forms
