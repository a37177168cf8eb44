/*
 * Checks the conversion between Qt dates and day-count doubles, the derivation of time and date
 * patterns from a locale or from raw patterns, and the formatter that turns a pattern and a moment
 * into text. The data flows in that order: at() encodes a moment, FormatSettings supplies pattern,
 * separators and markers, and DateTimeToString joins them. Most slots are pairs, a _data slot with
 * the rows and a slot that runs once per row. Locales are named in the rows, so the user's own
 * regional settings play no part.
 */
#include "core/DateTime.h"
#include "core/FormatSettings.h"

#include <QTest>

using core::FormatSettings;
using core::TDateTime;

namespace {
// Builds a moment through EncodeDateTime itself, so a fault there would also show in the
// formatting tests.
TDateTime at(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return core::EncodeDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}
} // namespace

class TestDateTime : public QObject {
    Q_OBJECT
private slots:
    void encode_data();
    void encode();
    void roundTripToTheMillisecond();

    void localeFormats_data();
    void localeFormats();
    void clockTexts_data();
    void clockTexts();
    void oddPatterns_data();
    void oddPatterns();

    void patterns_data();
    void patterns();
    void separatorsComeFromTheLocale();
};

void TestDateTime::encode_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<double>("value");

    // The whole part counts days from 30 December 1899, and the fraction is the part of the day
    // gone by.
    QTest::newRow("epoch") << QDate(1899, 12, 30) << QTime(0, 0) << 0.0;
    QTest::newRow("noon of the next day") << QDate(1899, 12, 31) << QTime(12, 0) << 1.5;
    QTest::newRow("1 January 1900") << QDate(1900, 1, 1) << QTime(0, 0) << 2.0;
    // 18:00 is 18/24 of a day, hence .75 after day 46369.
    QTest::newRow("today, 18:00") << QDate(2026, 12, 13) << QTime(18, 0) << 46369.75;
    // Before the epoch the fraction does not run along the number line: -1.25 is day -1 plus a
    // quarter of a day, 06:00 on the 29th. Plain addition of -1 and 0.25 would give -0.75 instead.
    QTest::newRow("before the epoch keeps the day and a positive time") << QDate(1899, 12, 29) << QTime(6, 0) << -1.25;
}

void TestDateTime::encode()
{
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    QFETCH(double, value);

    // The row times are whole, half or quarter days, which a double holds exactly. Each row is
    // checked in both directions, so one value pins the encoder and the decoders alike.
    QCOMPARE(core::EncodeDateTime(date, time), value);
    QCOMPARE(core::DateOf(value), date);
    QCOMPARE(core::TimeOf(value), time);
    QCOMPARE(core::DateTimeToTDateTime(QDateTime(date, time)), value);
    QCOMPARE(core::TDateTimeToDateTime(value), QDateTime(date, time));
}

void TestDateTime::roundTripToTheMillisecond()
{
    // A millisecond is about 1.16e-8 of a day and mostly has no exact double, so a decoder that
    // merely cut off the fraction could come out one millisecond short. The first time also guards
    // the other side: rounding 23:59:59.999 up too far would spill into the next day, which the
    // date check below would show.
    for (const QTime t : {QTime(23, 59, 59, 999), QTime(0, 0, 0, 1), QTime(14, 5, 7, 123)}) {
        const TDateTime v = core::EncodeDateTime(QDate(2026, 12, 13), t);
        QCOMPARE(core::TimeOf(v), t);
        QCOMPARE(core::DateOf(v), QDate(2026, 12, 13));
    }
}

void TestDateTime::localeFormats_data()
{
    QTest::addColumn<QString>("locale");
    // Two notations stand side by side. longTime and shortDate are for DateTimeToString, where
    // lower-case hh is the hour and AMPM the marker; the picker columns are in Qt's notation,
    // where HH is the 24-hour clock, AP the marker and a lower-case m would mean minutes.
    QTest::addColumn<QString>("longTime");
    QTest::addColumn<QString>("shortDate");
    QTest::addColumn<QString>("pickerTime");
    QTest::addColumn<QString>("pickerDate");

    // The C locale gives no short date of its own: the fallback, as the C library writes it.
    QTest::newRow("C") << "C"
                       << "hh:mm:ss"
                       << "m/d/yy"
                       << "HH:mm:ss"
                       << "M/d/yy";
    QTest::newRow("POSIX is the C locale") << "POSIX"
                                           << "hh:mm:ss"
                                           << "m/d/yy"
                                           << "HH:mm:ss"
                                           << "M/d/yy";
    // With a marker the picker keeps the lower-case h, which Qt reads as a 12-hour hour when AP is
    // present; the 24-hour rows need the capital H.
    QTest::newRow("en_US: 12-hour, no zero, AM/PM after") << "en_US"
                                                          << "h:mm:ss AMPM"
                                                          << "M/d/yy"
                                                          << "h:mm:ss AP"
                                                          << "M/d/yy";
    QTest::newRow("de_DE: 24-hour with zero") << "de_DE"
                                              << "hh:mm:ss"
                                              << "dd.MM.yy"
                                              << "HH:mm:ss"
                                              << "dd.MM.yy";
    // The marker keeps its place before the hour, and the spaces and closing point of the date
    // survive as they are.
    QTest::newRow("ko_KR: AM/PM first") << "ko_KR"
                                        << "AMPM h:mm:ss"
                                        << "yy. M. d."
                                        << "AP h:mm:ss"
                                        << "yy. M. d.";
    QTest::newRow("ja_JP: 24-hour without zero") << "ja_JP"
                                                 << "h:mm:ss"
                                                 << "yyyy/MM/dd"
                                                 << "H:mm:ss"
                                                 << "yyyy/MM/dd";
    QTest::newRow("zh_CN") << "zh_CN"
                           << "hh:mm:ss"
                           << "yyyy/M/d"
                           << "HH:mm:ss"
                           << "yyyy/M/d";
}

void TestDateTime::localeFormats()
{
    QFETCH(QString, locale);
    QFETCH(QString, longTime);
    QFETCH(QString, shortDate);
    QFETCH(QString, pickerTime);
    QFETCH(QString, pickerDate);

    const FormatSettings s = FormatSettings::fromLocale(QLocale(locale));
    QCOMPARE(s.LongTimeFormat, longTime);
    QCOMPARE(s.ShortDateFormat, shortDate);
    QCOMPARE(s.PickerTimeFormat, pickerTime);
    QCOMPARE(s.PickerDateFormat, pickerDate);
}

void TestDateTime::clockTexts_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("moment");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("date");

    // The afternoon has an hour above 12 and a two-digit month and day; the morning has one-digit
    // hour, month and day, so it shows whether a locale pads with zeros.
    const double afternoon = at(2026, 12, 13, 14, 5, 7);
    const double morning = at(2026, 3, 5, 9, 5, 7);
    QTest::newRow("C") << "C" << afternoon << "14:05:07"
                       << "12/13/26";
    QTest::newRow("en_US afternoon") << "en_US" << afternoon << "2:05:07 PM"
                                     << "12/13/26";
    QTest::newRow("en_US morning") << "en_US" << morning << "9:05:07 AM"
                                   << "3/5/26";
    QTest::newRow("de_DE") << "de_DE" << morning << "09:05:07"
                           << "05.03.26";
    // The marker text is the locale's own word rather than AM or PM, and 14 becomes 2 on the
    // 12-hour clock.
    QTest::newRow("ko_KR afternoon") << "ko_KR" << afternoon << QString::fromUtf8("오후 2:05:07") << "26. 12. 13.";
    QTest::newRow("ko_KR morning") << "ko_KR" << morning << QString::fromUtf8("오전 9:05:07") << "26. 3. 5.";
    QTest::newRow("ja_JP") << "ja_JP" << morning << "9:05:07"
                           << "2026/03/05";
    QTest::newRow("zh_CN") << "zh_CN" << morning << "09:05:07"
                           << "2026/3/5";
    QTest::newRow("fi_FI: point as time separator") << "fi_FI" << morning << "9.05.07"
                                                    << "5.3.2026";
}

void TestDateTime::clockTexts()
{
    QFETCH(QString, locale);
    QFETCH(double, moment);
    QFETCH(QString, time);
    QFETCH(QString, date);

    const FormatSettings s = FormatSettings::fromLocale(QLocale(locale));
    // The settings go in twice: one field as the pattern, and the whole object for the separators
    // and marker texts that the pattern only stands for.
    QCOMPARE(core::DateTimeToString(s.LongTimeFormat, moment, s), time);
    QCOMPARE(core::DateTimeToString(s.ShortDateFormat, moment, s), date);
}

void TestDateTime::oddPatterns_data()
{
    QTest::addColumn<QString>("shortTime");
    QTest::addColumn<QString>("shortDate");
    QTest::addColumn<QString>("longTime");
    QTest::addColumn<QString>("timeText");
    QTest::addColumn<QString>("dateText");

    // An empty short date must still give a usable date, here month first without zeros.
    QTest::newRow("no short date: m/d/yy") << "HH:mm"
                                           << ""
                                           << "hh:mm:ss"
                                           << "09:05:07"
                                           << "3/5/26";
    // The quoted letter is taken as the time separator, without the spaces around it. The long
    // pattern still says hh:mm:ss, and each colon is replaced on output, so the letter also
    // appears before the seconds, which the short pattern lacks.
    QTest::newRow("quoted separator") << "HH 'h' mm"
                                      << "yyyy-MM-dd"
                                      << "hh:mm:ss"
                                      << "09h05h07"
                                      << "2026-03-05";
    // Without an hour to copy the style from, the result is the zero-padded 24-hour pattern.
    QTest::newRow("no hour in the pattern") << "mm:ss"
                                            << "d/M/yy"
                                            << "hh:mm:ss"
                                            << "09:05:07"
                                            << "5/3/26";
    // The marker's case is not kept: ap becomes AMPM in the pattern, and the output is a capital
    // AM.
    QTest::newRow("lower-case marker") << "h:mm ap"
                                       << "M/d/yy"
                                       << "h:mm:ss AMPM"
                                       << "9:05:07 AM"
                                       << "3/5/26";
}

void TestDateTime::oddPatterns()
{
    QFETCH(QString, shortTime);
    QFETCH(QString, shortDate);
    QFETCH(QString, longTime);
    QFETCH(QString, timeText);
    QFETCH(QString, dateText);

    // The C locale fills in what the patterns leave open, so only the patterns differ between
    // rows.
    const FormatSettings s = FormatSettings::fromPatterns(shortTime, shortDate, QLocale::c());
    QCOMPARE(s.LongTimeFormat, longTime);
    const double moment = at(2026, 3, 5, 9, 5, 7);
    QCOMPARE(core::DateTimeToString(s.LongTimeFormat, moment, s), timeText);
    QCOMPARE(core::DateTimeToString(s.ShortDateFormat, moment, s), dateText);
}

void TestDateTime::patterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<double>("moment");
    QTest::addColumn<QString>("text");

    const double t = at(2026, 12, 13, 14, 5, 7);
    QTest::newRow("single-quoted text loses its quotes") << "'at' hh" << t << "at 14";
    // Only the second h is a field: the quoted one is copied, the bare one becomes 14.
    QTest::newRow("double-quoted text keeps its letters") << "\"h\"h" << t << "h14";
    // A missing closing quote is no error; the rest of the pattern counts as quoted.
    QTest::newRow("unterminated quote runs to the end") << "h 'o clock" << t << "14 o clock";
    QTest::newRow("MM is the month") << "MM" << t << "12";
    // m is ambiguous, and the field before it decides: after an hour it means minutes, otherwise
    // the month. The rows down to d/m/yyyy cover both readings, in both cases and with one or two
    // letters.
    QTest::newRow("mm alone is the month") << "mm" << t << "12";
    QTest::newRow("mm after an hour is the minutes") << "hh:mm" << t << "14:05";
    QTest::newRow("MM after an hour is the minutes too") << "HH:MM" << t << "14:05";
    QTest::newRow("m after an hour, no zero") << "h:m:s" << t << "14:5:7";
    QTest::newRow("m after a day is the month") << "d/m/yyyy" << t << "13/12/2026";
    QTest::newRow("month names") << "mmm mmmm" << t << "Dec December";
    QTest::newRow("day names") << "ddd dddd" << t << "Sun Sunday";
    QTest::newRow("two-digit year keeps its zero") << "yy" << at(2005, 1, 2, 3, 4, 5) << "05";
    // On the 12-hour clock hour 0 is written as 12 AM and hour 12 stays 12 PM; only from 13 on is
    // 12 taken off, so 13 gives 01 with hh.
    QTest::newRow("midnight on the 12-hour clock") << "h:mm:ss AMPM" << at(2026, 12, 13, 0, 0, 0) << "12:00:00 AM";
    QTest::newRow("half past midnight") << "hh:mm AMPM" << at(2026, 12, 13, 0, 30, 0) << "12:30 AM";
    QTest::newRow("noon on the 12-hour clock") << "h:mm:ss AMPM" << at(2026, 12, 13, 12, 0, 0) << "12:00:00 PM";
    QTest::newRow("one in the afternoon") << "hh AMPM" << at(2026, 12, 13, 13, 0, 0) << "01 PM";
    QTest::newRow("midnight on the 24-hour clock") << "hh:mm:ss" << at(2026, 12, 13, 0, 0, 0) << "00:00:00";
    // The marker switches the hour to 12-hour form wherever it stands, before the hour as here or
    // after it as above.
    QTest::newRow("marker in any case") << "ampm h" << t << "PM 2";
    QTest::newRow("other letters are copied") << "x-hh" << t << "x-14";
}

void TestDateTime::patterns()
{
    QFETCH(QString, pattern);
    QFETCH(double, moment);
    QFETCH(QString, text);
    QCOMPARE(core::DateTimeToString(pattern, moment, FormatSettings::fromLocale(QLocale::c())), text);
}

void TestDateTime::separatorsComeFromTheLocale()
{
    const FormatSettings de = FormatSettings::fromLocale(QLocale("de_DE"));
    QCOMPARE(de.DateSeparator, ".");
    // Both separators and both readings of m in one pattern: the slash becomes the German point, m
    // after the day gives month 12, and mm after the hour gives minutes 05.
    QCOMPARE(core::DateTimeToString(u"d/m hh:mm", at(2026, 12, 13, 14, 5, 7), de), "13.12 14:05");

    const FormatSettings fi = FormatSettings::fromLocale(QLocale("fi_FI"));
    QCOMPARE(fi.TimeSeparator, ".");
    // The colon in a pattern is a placeholder, so Finnish text shows a point although the pattern
    // has none.
    QCOMPARE(core::DateTimeToString(u"hh:mm", at(2026, 12, 13, 14, 5, 7), fi), "14.05");
}

// Runs without an application object, since nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestDateTime)
#include "tst_datetime.moc"
