#pragma once

#include <QDateTime>

namespace core {

/** Source of "now"; the forms read the time only through this so tests can fix it. */
class Clock {
public:
    virtual ~Clock() = default;
    /** The current local date and time, to the millisecond. */
    virtual QDateTime now() const = 0;
};

/** The system's wall clock. */
class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

} // namespace core
