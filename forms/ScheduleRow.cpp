/*
 * Joins a row's two pickers, which must already be built, into one moment.
 */
#include "ScheduleRow.h"

#include "forms/DateTimePicker.h"

namespace forms {

core::LocalSecond ScheduleRow::moment() const
{
    return core::localSecond(date->date(), time->time());
}

} // namespace forms
