#include "Timer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>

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
        // The first due ticks at once, so that what it paints goes out with the others, in one more pass of the
        // loop; the others wait in the event loop, queued before it runs, so that a first one that opens a modal
        // box holds back none of them.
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

TTimer::TTimer(int interval, Alignment alignment, QObject* parent)
    : QObject(parent)
    , m_interval(interval)
    , m_alignment(alignment)
{
    if (m_alignment == Alignment::WallClock) {
        WallClockTicker::instance().add(this);
        return;
    }
    connect(&m_timer, &QTimer::timeout, this, &TTimer::tick);
    m_timer.start(m_interval);
}

TTimer::~TTimer()
{
    if (m_alignment == Alignment::WallClock)
        WallClockTicker::instance().remove(this);
}

bool TTimer::enabled() const
{
    if (m_alignment == Alignment::WallClock)
        return m_enabled && WallClockTicker::instance().active();
    return m_timer.isActive();
}

void TTimer::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (m_alignment == Alignment::WallClock)
        WallClockTicker::instance().arm();
    else if (enabled)
        m_timer.start(m_interval);
    else
        m_timer.stop();
}

int TTimer::remaining() const
{
    if (!enabled())
        return -1;
    return m_alignment == Alignment::WallClock ? WallClockTicker::instance().remaining() : m_timer.remainingTime();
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
