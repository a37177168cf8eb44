#pragma once

#include "core/DateTime.h"
#include "core/FormatSettings.h"

#include <QDateTimeEdit>

namespace forms {

/**
 * A date or a time picker that holds a whole TDateTime: setting its date keeps its time of day and setting its
 * time keeps its date, although it shows and edits only one of the two.
 */
class TDateTimePicker : public QDateTimeEdit {
    Q_OBJECT
public:
    enum class Kind { Date, Time };

    TDateTimePicker(Kind kind, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    core::TDateTime dateTimeValue() const;
    void setDatePart(QDate date);
    void setTimePart(QTime time);

    /** Shows the value in the locale's short date, or its long time with the seconds. */
    void applyFormats(const core::FormatSettings& formats, const QLocale& locale);

    /** The width at which the widest text of its format and locale shows in full beside the picker's button. */
    int requiredWidth() const;

signals:
    /** The value shown was set anew: by the user (keys, arrows, calendar, an assistive tool) or by the program. */
    void valueSet();

protected:
    bool focusNextPrevChild(bool next) override;

private:
    int measureRequiredWidth() const;

    Kind m_kind;
    // A new display format puts back the value it shows: that sets nothing.
    bool m_reformatting = false;
    // The half the editor does not show: Qt's editor pins or drops it when only the other half is displayed.
    // Day 0 until set: the forms read the time only through their injectable clock.
    QDate m_hiddenDate = core::DateOf(0);
    QTime m_hiddenTime = QTime(0, 0);
};

} // namespace forms
