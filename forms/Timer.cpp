#include "Timer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace forms {

/** The one precise timer behind every wall-clock TTimer of the GUI thread. */
class WallClockTicker : public QObject {
public:
    static WallClockTicker& instance()
    {
        // Made with the first wall-clock timer, and gone with the application.
        static QPointer<WallClockTicker> ticker;
        if (!ticker)
            ticker = new WallClockTicker(QCoreApplication::instance());
        return *ticker;
    }

    void add(TTimer* timer)
    {
        m_timers.push_back(timer);
        arm();
    }

    void remove(TTimer* timer)
    {
        m_timers.erase(std::remove(m_timers.begin(), m_timers.end(), timer), m_timers.end());
        arm();
    }

    bool active() const { return m_timer.isActive(); }
    int remaining() const { return m_timer.remainingTime(); }

    // The next boundary any enabled timer has, by the real wall clock, whatever clock the handlers read: it decides
    // only when a tick is delivered. A tick that came a little early lands just before the boundary and is followed
    // by one just after it. With every timer disabled, nothing wakes the thread.
    void arm()
    {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        qint64 next = 0;
        for (const TTimer* timer : m_timers) {
            if (!timer->m_enabled)
                continue;
            const qint64 boundary = now - now % timer->interval() + timer->interval();
            next = next ? std::min(next, boundary) : boundary;
        }
        m_boundary = next;
        if (next)
            m_timer.start(static_cast<int>(next - now) + TTimer::BoundarySlackMs);
        else
            m_timer.stop();
    }

private:
    explicit WallClockTicker(QObject* parent)
        : QObject(parent)
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &WallClockTicker::fire);
    }

    void fire()
    {
        const qint64 boundary = m_boundary;
        // Re-armed before any handler runs: a handler that opens a modal box must not hold back the next tick.
        arm();
        // The first due ticks at once, so that what it paints goes out with the others' in one pass of the loop;
        // the others are queued before it runs (see TTimer).
        TTimer* first = nullptr;
        for (TTimer* timer : m_timers) {
            if (!timer->m_enabled || boundary % timer->interval() != 0)
                continue;
            if (!first)
                first = timer;
            else
                QMetaObject::invokeMethod(timer, &TTimer::tick, Qt::QueuedConnection);
        }
        if (first)
            first->tick();
    }

    QTimer m_timer;
    std::vector<TTimer*> m_timers;
    qint64 m_boundary = 0;
};

TTimer::TTimer(int interval, QObject* parent)
    : QObject(parent)
    , m_interval(interval)
{
    WallClockTicker::instance().add(this);
}

TTimer::~TTimer()
{
    WallClockTicker::instance().remove(this);
}

bool TTimer::enabled() const
{
    return m_enabled && WallClockTicker::instance().active();
}

void TTimer::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    WallClockTicker::instance().arm();
}

int TTimer::remaining() const
{
    return enabled() ? WallClockTicker::instance().remaining() : -1;
}

void TTimer::tickNow()
{
    QMetaObject::invokeMethod(this, &TTimer::tick, Qt::QueuedConnection);
}

void TTimer::tick()
{
    emit OnTimer();
}

} // namespace forms
