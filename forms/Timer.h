#pragma once

#include <QObject>

namespace forms {

/**
 * A window's timer, enabled from creation, that ticks OnTimer on the GUI thread, modal loops included, a few
 * milliseconds after each multiple of its interval on the wall clock: a one-second timer ticks just after the second
 * changes, re-aligned after every tick whatever the handler took. All timers of a thread share one wake-up per
 * boundary. The rule at a boundary: the timers due there tick in the order they were made; the first ticks at once
 * and the others are queued in the event loop before it runs, so a handler that opens a modal box holds back none of
 * the others.
 */
class TTimer : public QObject {
    Q_OBJECT
public:
    explicit TTimer(int interval, QObject* parent = nullptr);
    ~TTimer() override;

    int interval() const { return m_interval; }
    /** Whether it ticks (each timer is enabled from creation). */
    bool enabled() const;
    /** Stops (false) or resumes (true) its ticks; it resumes on its next boundary. */
    void setEnabled(bool enabled);
    /** Milliseconds until the next tick; -1 while disabled. */
    int remaining() const;
    /** Ticks once now, from the event loop, enabled or not (as at a boundary: after the ticks already due). */
    void tickNow();

    /** How long after the wall-clock boundary a tick is due. */
    static constexpr int BoundarySlackMs = 2;

signals:
    void OnTimer();

private:
    friend class WallClockTicker;
    void tick();

    int m_interval;
    bool m_enabled = true;
};

} // namespace forms
