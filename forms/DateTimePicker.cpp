#include "DateTimePicker.h"

#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QProxyStyle>
#include <QScopedValueRollback>
#include <QStyleOptionComplex>

namespace forms {

namespace {

// The Windows picker's own measures: a 2 px sunken border and a 17 px up/down or drop-down button inside it.
constexpr int BorderWidth = 2;
constexpr int ButtonWidth = 17;
// A line edit keeps 2 px between its text and each side, and draws its cursor 1 px wide after the text.
constexpr int LineEditTextMargins = 2 * 2 + 1;

// Slim chrome whatever the desktop's style would give: the designed widths then hold as many languages as they
// can.
class PickerStyle : public QProxyStyle {
public:
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override
    {
        const QRect inner = option->rect.adjusted(BorderWidth, BorderWidth, -BorderWidth, -BorderWidth);
        QRect button = inner;
        button.setLeft(inner.right() - ButtonWidth + 1);
        QRect field = inner;
        field.setRight(button.left() - 1);
        if (control == CC_SpinBox) {
            switch (part) {
            case SC_SpinBoxEditField:
                return field;
            case SC_SpinBoxUp:
                return button.adjusted(0, 0, 0, -(button.height() - button.height() / 2));
            case SC_SpinBoxDown:
                return button.adjusted(0, button.height() / 2, 0, 0);
            default:
                break;
            }
        } else if (control == CC_ComboBox) {
            if (part == SC_ComboBoxEditField)
                return field;
            if (part == SC_ComboBoxArrow)
                return button;
        }
        return QProxyStyle::subControlRect(control, option, part, widget);
    }
};

QStyle* pickerStyle()
{
    // One for all pickers, ending with the application.
    static QPointer<PickerStyle> style;
    if (!style) {
        style = new PickerStyle;
        style->setParent(qApp);
    }
    return style;
}

} // namespace

TDateTimePicker::TDateTimePicker(Kind kind, QWidget* parent)
    : QDateTimeEdit(parent)
    , m_kind(kind)
{
    setStyle(pickerStyle());
    if (kind == Kind::Date) {
        setCalendarPopup(true);
    } else {
        // Like the Windows time picker, each field runs round on its own.
        setWrapping(true);
    }
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (!m_reformatting)
            emit valueSet();
    });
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
    const QScopedValueRollback reformatting(m_reformatting, true);
    setLocale(locale);
    setDisplayFormat(m_kind == Kind::Date ? formats.PickerDateFormat : formats.PickerTimeFormat);
    // A new display format may clamp the value to its range; put back what was shown.
    if (m_kind == Kind::Date)
        setDate(shownDate);
    else
        setTime(shownTime);
}

int TDateTimePicker::requiredWidth() const
{
    // Every picker of a kind has the same format, language and face: the search is made once for them all.
    static QHash<QString, int> known;
    const QString key = displayFormat() + u'|' + locale().bcp47Name() + u'|' + font().key();
    if (const auto found = known.constFind(key); found != known.constEnd())
        return *found;
    const int width = measureRequiredWidth();
    known.insert(key, width);
    return width;
}

int TDateTimePicker::measureRequiredWidth() const
{
    const QFontMetrics metrics = fontMetrics();
    const QString format = displayFormat();
    const auto width = [&](const QDateTime& moment) {
        return metrics.horizontalAdvance(locale().toString(moment, format));
    };
    // Each field's widest value, one field at a time: the text's width is the sum of its fields'.
    const auto widest = [&](int from, int to, auto momentOf) {
        int best = from;
        int bestWidth = -1;
        for (int value = from; value <= to; ++value) {
            if (const int w = width(momentOf(value)); w > bestWidth) {
                best = value;
                bestWidth = w;
            }
        }
        return std::pair{best, bestWidth};
    };

    int textWidth = 0;
    if (m_kind == Kind::Time) {
        const QDate day(2000, 1, 1);
        const int minute = widest(0, 59, [&](int m) { return QDateTime(day, QTime(0, m, m)); }).first;
        // The hour brings the morning or afternoon text with it.
        textWidth = widest(0, 23, [&](int h) { return QDateTime(day, QTime(h, minute, minute)); }).second;
    } else {
        // A year's text is its digits: 2000, 2011 ... 2099 try each digit in both of the last two places.
        const int year = 2000 + 11 * widest(0, 9, [](int d) { return QDate(2000 + 11 * d, 1, 1).startOfDay(); }).first;
        const int day = widest(1, 31, [&](int d) { return QDate(year, 1, d).startOfDay(); }).first;
        // That day, or the month's last where it has fewer days.
        const auto dayOf = [&](int m) {
            return QDate(year, m, std::min(day, QDate(year, m, 1).daysInMonth()));
        };
        const int month = widest(1, 12, [&](int m) { return dayOf(m).startOfDay(); }).first;
        // Day names, where the pattern spells one, change with the day of the week.
        textWidth = widest(-3, 3, [&](int offset) { return dayOf(month).addDays(offset).startOfDay(); }).second;
    }
    const int chrome = 2 * BorderWidth + ButtonWidth;
    return textWidth + LineEditTextMargins + chrome;
}

} // namespace forms
