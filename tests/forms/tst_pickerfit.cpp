// The date and time pickers show their whole text in every language, and the design stays where it fits.
#include "LayoutChecks.h"
#include "Program.h"

#include "forms/Look.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using testing::checkRowsAndFrames;
using testing::Program;

namespace {

// A line edit keeps 2 px from its text on each side and a 1 px cursor.
constexpr int TextMargins = 5;

// The moments whose texts are the widest candidates: every hour, minute and second; every day of two years.
QList<QDateTime> timeMoments()
{
    // Seconds run against the minutes (59 - m), so 24 x 60 = 1440 moments bring in every second
    // value in each hour without trying all 86400; minute 5 comes with second 54.
    QList<QDateTime> moments;
    for (int h = 0; h < 24; ++h)
        for (int m = 0; m < 60; ++m)
            moments << QDateTime(QDate(2026, 12, 13), QTime(h, m, 59 - m));
    return moments;
}

QList<QDateTime> dateMoments()
{
    QList<QDateTime> moments;
    // The inner loop ends when addDays() steps into the next year. 2088 is a leap year, so the two
    // years give 365 + 366 = 731 dates.
    for (int year : {2026, 2088})
        for (QDate d(year, 1, 1); d.year() == year; d = d.addDays(1))
            moments << QDateTime(d, QTime(0, 0));
    return moments;
}

// Returns the largest advance in pixels, 0 for an empty list. On a tie the first text stays, since
// only a wider one replaces it; `text` is left alone when nothing is wider than 0.
int widestText(const QFontMetrics& metrics, const QLocale& locale, const QString& format,
               const QList<QDateTime>& moments, QString* text = nullptr)
{
    int widest = 0;
    for (const QDateTime& moment : moments) {
        const QString shown = locale.toString(moment, format);
        if (const int w = metrics.horizontalAdvance(shown); w > widest) {
            widest = w;
            if (text)
                *text = shown;
        }
    }
    return widest;
}

QList<forms::TDateTimePicker*> pickers(const TForm1& f)
{
    QList<forms::TDateTimePicker*> all;
    // Taken from the form's own schedule rows, so a row added there is measured too.
    for (const forms::ScheduleRow& row : f.scheduleRows())
        all << row.time << row.date;
    return all;
}

// The designed geometry of every control that a language may move.
QList<std::pair<QWidget*, QRect>> design(const TForm1& f)
{
    // The y of ClientArea is read back from the form, so only its x, width and height are held to
    // the design.
    return {{f.DateTimePicker1, {131, 78, 73, 21}},  {f.DateTimePicker2, {210, 78, 82, 21}},
            {f.Button2, {303, 78, 97, 21}},          {f.DateTimePicker3, {128, 10, 73, 21}},
            {f.DateTimePicker4, {207, 10, 82, 21}},  {f.Button1, {303, 9, 97, 21}},
            {f.DateTimePicker5, {144, 320, 73, 21}}, {f.DateTimePicker6, {223, 320, 82, 21}},
            {f.Button3, {311, 320, 97, 21}},         {f.TabControl2, {8, 40, 409, 126}},
            {f.TabControl1, {8, 163, 409, 126}},     {f.ClientArea, {0, f.ClientArea->y(), 427, 361}}};
}

// The locale, among all Qt knows, whose widest time (or date) picker text is the widest of all.
QString widestLocale(bool time)
{
    // Measured in the design font because no form exists yet when the data rows are built;
    // initTestCase() has loaded that font by then.
    const QFont font = forms::designFont();
    const QFontMetrics metrics(font);
    // Every hour at a two-digit minute and second; every month at a two-digit day and the days around it.
    QList<QDateTime> moments;
    // A smaller sample than timeMoments() and dateMoments(), because it is repeated for every
    // locale: 24 times or 12 x 7 = 84 dates. The days 22 to 28 exist in each month and cover each
    // weekday once.
    if (time) {
        for (int h = 0; h < 24; ++h)
            moments << QDateTime(QDate(2026, 12, 13), QTime(h, 58, 58));
    } else {
        for (int m = 1; m <= 12; ++m)
            for (int d = 22; d <= 28; ++d)
                moments << QDateTime(QDate(2088, m, d), QTime(0, 0));
    }
    QString widestName;
    // Starts below zero so that the first locale is taken whatever its width; later ones must be
    // strictly wider.
    int widest = -1;
    for (const QLocale& locale :
         QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        const core::FormatSettings formats = core::FormatSettings::fromLocale(locale);
        const int w = widestText(metrics, locale, time ? formats.PickerTimeFormat : formats.PickerDateFormat, moments);
        if (w > widest) {
            widest = w;
            widestName = locale.name();
        }
    }
    return widestName;
}

} // namespace

// Each test puts a locale on a fresh form and measures the result. checkFits() asks whether the
// widest text of each picker fits its field, while design() holds the exact geometry for the
// languages that need no extra room. The fonts from initTestCase() come first, as every pixel
// number here depends on them.
class TestPickerFit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyLanguage_data();
    void everyLanguage();
    void backToTheDesignWhenTheLanguageChanges();

private:
    // A failed check inside returns only from this helper: the test is marked as failed, but its
    // caller carries on with the next statement.
    void checkFits(TForm1& form, const QLocale& locale);
};

void TestPickerFit::initTestCase()
{
    // As the program starts: the design face for every widget.
    forms::loadDesignFonts();
    QApplication::setFont(forms::designFont());
    // With another face the pixel widths would mean nothing. A failure here keeps QtTest from
    // running the test functions at all.
    QVERIFY2(QFontDatabase::families().contains(QStringLiteral("Tahoma")),
             "the design face comes with Debian's fonts-wine, which ./test installs");
}

void TestPickerFit::everyLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("designed");

    // `designed` marks the languages whose texts fit the original layout, so no control may move.
    // The others may widen the form and only have to fit.
    QTest::newRow("C") << "C" << true;
    QTest::newRow("de_DE") << "de_DE" << true;
    QTest::newRow("ja_JP") << "ja_JP" << true;
    QTest::newRow("en_US: AM/PM after") << "en_US" << false;
    QTest::newRow("ko_KR: AM/PM first") << "ko_KR" << false;
    QTest::newRow("ar_EG: Arabic digits") << "ar_EG" << false;
    QTest::newRow("fi_FI") << "fi_FI" << false;
    // Which locales are widest depends on Qt's locale data and the font, so they are searched for
    // at run time and named in the row's title.
    const QString widestTime = widestLocale(true);
    const QString widestDate = widestLocale(false);
    QTest::newRow(qPrintable("widest time: " + widestTime)) << widestTime << false;
    QTest::newRow(qPrintable("widest date: " + widestDate)) << widestDate << false;
}

void TestPickerFit::everyLanguage()
{
    QFETCH(QString, locale);
    QFETCH(bool, designed);

    Program p;
    p.form.applyLocale(QLocale(locale));
    p.form.show();
    // Pending layout and resize events have to run before any geometry is read.
    QApplication::processEvents();
    checkFits(p.form, QLocale(locale));
    if (designed) {
        for (const auto& [widget, rect] : design(p.form))
            QCOMPARE(widget->geometry(), rect);
    }
}

void TestPickerFit::backToTheDesignWhenTheLanguageChanges()
{
    Program p;
    p.form.show();
    // Read before any locale is applied by the test, as the width to which the form must come
    // back.
    const int designedWidth = p.form.width();
    p.form.applyLocale(QLocale(QStringLiteral("ko_KR")));
    // Proves that Korean really moved the layout; without this the return to the design below
    // would show nothing. 73 is the designed width of DateTimePicker1.
    QVERIFY(p.form.width() > designedWidth);
    QVERIFY(p.form.DateTimePicker1->width() > 73);

    p.form.applyLocale(QLocale(QStringLiteral("de_DE")));
    QApplication::processEvents();
    QCOMPARE(p.form.width(), designedWidth);
    for (const auto& [widget, rect] : design(p.form))
        QCOMPARE(widget->geometry(), rect);
}

void TestPickerFit::checkFits(TForm1& form, const QLocale& locale)
{
    const QList<QDateTime> times = timeMoments();
    const QList<QDateTime> dates = dateMoments();
    for (forms::TDateTimePicker* picker : pickers(form)) {
        const bool isTime = picker->kind() == forms::TDateTimePicker::Kind::Time;
        QString text;
        // Uses the picker's own font and its current display format, so the text measured is the
        // one the picker would show after applyLocale().
        const int widest =
            widestText(picker->fontMetrics(), locale, picker->displayFormat(), isTime ? times : dates, &text);
        const QLineEdit* field = picker->findChild<QLineEdit*>();
        QVERIFY(field);
        // A text of 60 px needs a field of at least 65 px. The message takes the margins off the
        // field's width, so its two numbers compare directly.
        QVERIFY2(widest + TextMargins <= field->width(), qPrintable(QStringLiteral("%1 shows \"%2\" (%3 px) in %4 px")
                                                                        .arg(picker->objectName(), text)
                                                                        .arg(widest)
                                                                        .arg(field->width() - TextMargins)));
        // The field lies beside the button, inside the picker.
        QVERIFY(picker->rect().contains(field->geometry()));
    }
    checkRowsAndFrames(form);
}

QTEST_MAIN(TestPickerFit)
#include "tst_pickerfit.moc"
