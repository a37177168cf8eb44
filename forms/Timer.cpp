#include "Timer.h"

#include <QDateTime>

namespace forms {

TTimer::TTimer(int interval, Alignment alignment, QObject* parent)
    : QObject(parent)
    , m_interval(interval)
    , m_alignment(alignment)
{
    connect(&m_timer, &QTimer::timeout, this, &TTimer::tick);
    if (m_alignment == Alignment::None) {
        m_timer.setInterval(m_interval);
    } else {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
    }
    arm();
}

void TTimer::arm()
{
    if (m_alignment == Alignment::None) {
        m_timer.start();
        return;
    }
    // Scheduling follows the real wall clock, whatever clock the handlers read: it decides only when a tick is
    // delivered. A tick that came a little early lands just before the boundary and is followed by one just
    // after it.
    const qint64 intoPeriod = QDateTime::currentMSecsSinceEpoch() % m_interval;
    m_timer.start(static_cast<int>(m_interval - intoPeriod) + BoundarySlackMs);
}

void TTimer::tick()
{
    // Re-armed before the handler runs: a handler that opens a modal box must not hold back the next tick.
    if (m_alignment == Alignment::WallClock)
        arm();
    emit OnTimer();
}

} // namespace forms
