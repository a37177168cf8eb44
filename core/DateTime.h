#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace core {

/** Days since 30 December 1899 in the integral part, the time of day in the fraction. */
using TDateTime = double;

/** The TDateTime of a local date and time of day; an invalid date counts as day 0. */
TDateTime EncodeDateTime(QDate date, QTime time);

/** The TDateTime of a local date and time. */
TDateTime DateTimeToTDateTime(const QDateTime& value);

/** The calendar date of a TDateTime. */
QDate DateOf(TDateTime value);

/** The time of day of a TDateTime, rounded to the millisecond. */
QTime TimeOf(TDateTime value);

/** The local date and time that a TDateTime stands for. */
QDateTime TDateTimeToDateTime(TDateTime value);

} // namespace core
