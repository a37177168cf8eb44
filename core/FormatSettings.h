#pragma once

#include "core/DateTime.h"

#include <QLocale>
#include <QString>

#include <array>

namespace core {

/** The regional settings that every clock text and schedule comparison is rendered with. */
struct FormatSettings {
    /** Hours ("h" or "hh"), ":mm:ss", and "AMPM" before or after on a 12-hour clock. */
    QString LongTimeFormat;
    /** The locale's short date pattern as the locale spells it; "m/d/yy" when it has none. */
    QString ShortDateFormat;
    /** The same time of day as LongTimeFormat, in the notation of Qt's date and time editors. */
    QString PickerTimeFormat;
    /** The short date in the notation of Qt's date and time editors. */
    QString PickerDateFormat;
    QString TimeSeparator = QStringLiteral(":");
    QString DateSeparator = QStringLiteral("/");
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");
    /** Month names, January first. */
    std::array<QString, 12> ShortMonthNames;
    std::array<QString, 12> LongMonthNames;
    /** Day names, Monday first (Qt's day numbering less one). */
    std::array<QString, 7> ShortDayNames;
    std::array<QString, 7> LongDayNames;

    /** The settings a locale asks for; on Linux pass QLocale::system(), which follows LC_TIME. */
    static FormatSettings fromLocale(const QLocale& locale);
    /** The same from Qt's short time and short date patterns, with the names and AM/PM texts of `names`. */
    static FormatSettings fromPatterns(const QString& shortTime, const QString& shortDate, const QLocale& names);
};

/**
 * Renders a TDateTime through a pattern: h/hh hours (12-hour when the pattern holds "AMPM"), m/mm right after
 * an hour minutes and elsewhere the month (mmm/mmmm its names), s/ss seconds, d/dd the day (ddd/dddd its
 * names), yy/yyyy the year, AMPM the locale's marker, ":" and "/" the locale's separators; letters match
 * without regard to case, quoted text loses its quotes, everything else is copied.
 */
QString DateTimeToString(QStringView format, TDateTime value, const FormatSettings& settings);

} // namespace core
