#include "DateTimePicker.h"

namespace forms {

TDateTimePicker::TDateTimePicker(Kind kind, QWidget* parent)
    : QDateTimeEdit(parent)
    , m_kind(kind)
{
    if (kind == Kind::Date) {
        setCalendarPopup(true);
    } else {
        // Like the Windows time picker, each field runs round on its own.
        setWrapping(true);
    }
}

core::TDateTime TDateTimePicker::dateTimeValue() const
{
    return m_kind == Kind::Date ? core::EncodeDateTime(date(), m_hiddenTime)
                                : core::EncodeDateTime(m_hiddenDate, time());
}

void TDateTimePicker::setDatePart(QDate value)
{
    if (m_kind == Kind::Date)
        setDate(value);
    else
        m_hiddenDate = value;
}

void TDateTimePicker::setTimePart(QTime value)
{
    if (m_kind == Kind::Time)
        setTime(value);
    else
        m_hiddenTime = value;
}

bool TDateTimePicker::focusNextPrevChild(bool next)
{
    // Tab leaves the picker, as on Windows; the arrow keys move between its fields.
    return QWidget::focusNextPrevChild(next);
}

void TDateTimePicker::applyFormats(const core::FormatSettings& formats, const QLocale& locale)
{
    const QDate shownDate = date();
    const QTime shownTime = time();
    setLocale(locale);
    setDisplayFormat(m_kind == Kind::Date ? formats.PickerDateFormat : formats.PickerTimeFormat);
    // A new display format may clamp the value to its range; put back what was shown.
    if (m_kind == Kind::Date)
        setDate(shownDate);
    else
        setTime(shownTime);
}

} // namespace forms
