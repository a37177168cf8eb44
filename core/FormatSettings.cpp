#include "FormatSettings.h"

#include <optional>

namespace core {

namespace {

bool isQuote(QChar c)
{
    return c == u'\'' || c == u'"';
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// One element of a Qt date/time pattern: a run of one letter, or literal text with its quotes removed.
struct QtToken {
    QChar letter; // null for literal text
    qsizetype length = 0;
    QString literal;
    qsizetype position = 0;
};

QList<QtToken> tokenizeQtPattern(const QString& pattern)
{
    QList<QtToken> tokens;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        if (c == u'\'') {
            // Qt writes a literal quote as '' inside or outside quoted text.
            QString text;
            qsizetype j = i + 1;
            for (; j < pattern.size(); ++j) {
                if (pattern[j] == u'\'') {
                    if (j + 1 < pattern.size() && pattern[j + 1] == u'\'') {
                        text += u'\'';
                        ++j;
                        continue;
                    }
                    break;
                }
                text += pattern[j];
            }
            if (j == i + 1)
                text = QStringLiteral("'");
            tokens.append({QChar(), 0, text, i});
            i = j + 1;
        } else if (isAsciiLetter(c)) {
            qsizetype j = i;
            while (j < pattern.size() && pattern[j] == c)
                ++j;
            tokens.append({c, j - i, QString(), i});
            i = j;
        } else {
            tokens.append({QChar(), 0, QString(c), i});
            ++i;
        }
    }
    return tokens;
}

bool isHour(const QtToken& t)
{
    return t.letter == u'h' || t.letter == u'H';
}
bool isMinute(const QtToken& t)
{
    return t.letter == u'm';
}
bool isAmPm(const QtToken& t)
{
    return t.letter == u'a' || t.letter == u'A';
}

// The first visible character between two fields of a pattern, for the locale's separator.
std::optional<QString> separatorBetween(const QList<QtToken>& tokens, qsizetype from, auto isEnd)
{
    for (qsizetype i = from; i < tokens.size() && !isEnd(tokens[i]); ++i) {
        if (!tokens[i].letter.isNull())
            continue;
        for (const QChar c : tokens[i].literal) {
            // Direction marks (as in Arabic patterns) are not what the user reads as a separator.
            if (!c.isSpace() && c.category() != QChar::Other_Format)
                return QString(c);
        }
    }
    return std::nullopt;
}

// Quotes a separator for Qt's editors when it could be read as a field or a quote.
QString qtLiteral(const QString& text)
{
    for (const QChar c : text) {
        if (isAsciiLetter(c) || c == u'\'') {
            QString quoted = text;
            quoted.replace(u'\'', QStringLiteral("''"));
            return u'\'' + quoted + u'\'';
        }
    }
    return text;
}

} // namespace

FormatSettings FormatSettings::fromLocale(const QLocale& locale)
{
    // Qt's data gives "d MMM yyyy" to the C locale and to no other; the C library's C locale writes month/day/
    // two-digit year. So a locale with that pattern (QLocale::system() follows LC_TIME for its formats but not
    // for its language) counts as one without a short date, and takes the fallback.
    QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    if (shortDate == QLocale::c().dateFormat(QLocale::ShortFormat))
        shortDate.clear();
    return fromPatterns(locale.timeFormat(QLocale::ShortFormat), shortDate, locale);
}

FormatSettings FormatSettings::fromPatterns(const QString& shortTime, const QString& shortDate, const QLocale& locale)
{
    FormatSettings s;
    s.TimeAMString = locale.amText();
    s.TimePMString = locale.pmText();
    for (int m = 1; m <= 12; ++m) {
        s.ShortMonthNames[m - 1] = locale.monthName(m, QLocale::ShortFormat);
        s.LongMonthNames[m - 1] = locale.monthName(m, QLocale::LongFormat);
    }
    for (int d = 1; d <= 7; ++d) {
        s.ShortDayNames[d - 1] = locale.dayName(d, QLocale::ShortFormat);
        s.LongDayNames[d - 1] = locale.dayName(d, QLocale::LongFormat);
    }

    // The short time pattern carries the locale's choices for the hour: leading zero, 12-hour clock and
    // where the marker stands; the seconds are always added.
    const QList<QtToken> time = tokenizeQtPattern(shortTime);
    qsizetype hourAt = -1;
    qsizetype amPmAt = -1;
    bool leadingZero = true;
    for (qsizetype i = 0; i < time.size(); ++i) {
        if (isHour(time[i]) && hourAt < 0) {
            hourAt = i;
            leadingZero = time[i].length >= 2;
        } else if (isAmPm(time[i]) && amPmAt < 0) {
            amPmAt = i;
        }
    }
    if (hourAt >= 0)
        s.TimeSeparator = separatorBetween(time, hourAt + 1, isMinute).value_or(s.TimeSeparator);

    const bool twelveHour = amPmAt >= 0;
    const QString hours = leadingZero ? QStringLiteral("hh") : QStringLiteral("h");
    s.LongTimeFormat = hours + QStringLiteral(":mm:ss");
    const QString pickerHours = twelveHour ? hours : hours.toUpper();
    const QString sep = qtLiteral(s.TimeSeparator);
    s.PickerTimeFormat = pickerHours + sep + QStringLiteral("mm") + sep + QStringLiteral("ss");
    if (twelveHour && amPmAt < hourAt) {
        s.LongTimeFormat.prepend(QStringLiteral("AMPM "));
        s.PickerTimeFormat.prepend(QStringLiteral("AP "));
    } else if (twelveHour) {
        s.LongTimeFormat.append(QStringLiteral(" AMPM"));
        s.PickerTimeFormat.append(QStringLiteral(" AP"));
    }

    if (shortDate.isEmpty()) {
        s.ShortDateFormat = QStringLiteral("m/d/yy");
        s.PickerDateFormat = QStringLiteral("M/d/yy");
    } else {
        s.ShortDateFormat = shortDate;
        s.PickerDateFormat = shortDate;
        const QList<QtToken> date = tokenizeQtPattern(shortDate);
        s.DateSeparator = separatorBetween(date, 0, [](const QtToken&) { return false; }).value_or(s.DateSeparator);
    }
    return s;
}

QString DateTimeToString(QStringView format, TDateTime value, const FormatSettings& settings)
{
    const QDate date = DateOf(value);
    const QTime time = TimeOf(value);
    const bool twelveHour = format.contains(u"ampm", Qt::CaseInsensitive);

    const auto number = [](int n, qsizetype width) {
        return QStringLiteral("%1").arg(n, int(width), 10, QChar(u'0'));
    };

    QString out;
    QChar lastLetter;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (isQuote(c)) {
            const qsizetype close = format.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? format.size() : close;
            out += format.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (!isAsciiLetter(c)) {
            if (c == u':')
                out += settings.TimeSeparator;
            else if (c == u'/')
                out += settings.DateSeparator;
            else
                out += c;
            ++i;
            continue;
        }

        const QChar letter = c.toLower();
        if (letter == u'a') {
            if (format.mid(i, 4).compare(u"ampm", Qt::CaseInsensitive) == 0) {
                out += time.hour() < 12 ? settings.TimeAMString : settings.TimePMString;
                i += 4;
            } else {
                out += c;
                ++i;
            }
            lastLetter = letter;
            continue;
        }

        qsizetype run = 1;
        while (i + run < format.size() && format[i + run].toLower() == letter)
            ++run;
        const qsizetype width = std::min<qsizetype>(run, 2);
        switch (letter.unicode()) {
        case u'h': {
            int hour = time.hour();
            if (twelveHour) {
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            out += number(hour, width);
            break;
        }
        case u'm':
            if (lastLetter == u'h')
                out += number(time.minute(), width);
            else if (run >= 4)
                out += settings.LongMonthNames[date.month() - 1];
            else if (run == 3)
                out += settings.ShortMonthNames[date.month() - 1];
            else
                out += number(date.month(), width);
            break;
        case u's':
            out += number(time.second(), width);
            break;
        case u'd':
            if (run >= 4)
                out += settings.LongDayNames[date.dayOfWeek() - 1];
            else if (run == 3)
                out += settings.ShortDayNames[date.dayOfWeek() - 1];
            else
                out += number(date.day(), width);
            break;
        case u'y':
            out += run <= 2 ? number(date.year() % 100, 2) : number(date.year(), 4);
            break;
        default:
            out += format.mid(i, run);
            break;
        }
        lastLetter = letter;
        i += run;
    }
    return out;
}

} // namespace core
