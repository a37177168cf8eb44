// The picker and the message box that the windows are built from.
#include "forms/DateTimePicker.h"
#include "forms/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using forms::TDateTimePicker;

// Lets the enum travel through QVariant, which the test table uses to store and fetch its values.
// It must stand at global scope, before the first use as a column.
Q_DECLARE_METATYPE(TDateTimePicker::Kind)

class TestWidgets : public QObject {
    Q_OBJECT
private slots:
    void pickerKeepsTheOtherHalf_data();
    void pickerKeepsTheOtherHalf();
    void timePickerShowsSeconds_data();
    void timePickerShowsSeconds();
    void showMessageIsAPlainModalBox();
    void showMessageHook();
};

void TestWidgets::pickerKeepsTheOtherHalf_data()
{
    QTest::addColumn<TDateTimePicker::Kind>("kind");
    QTest::newRow("date picker") << TDateTimePicker::Kind::Date;
    QTest::newRow("time picker") << TDateTimePicker::Kind::Time;
}

// A picker shows only a date or a time but holds both. Setting one half must leave the other
// alone, whichever kind is shown: moving to 2 January 2027 keeps 14:05:07, and then setting 6:30
// keeps the new date.
void TestWidgets::pickerKeepsTheOtherHalf()
{
    QFETCH(TDateTimePicker::Kind, kind);
    TDateTimePicker picker(kind);
    picker.applyFormats(core::FormatSettings::fromLocale(QLocale::c()), QLocale::c());

    picker.setDatePart(QDate(2026, 12, 13));
    picker.setTimePart(QTime(14, 5, 7));
    QCOMPARE(picker.dateTimeValue(), core::EncodeDateTime(QDate(2026, 12, 13), QTime(14, 5, 7)));

    picker.setDatePart(QDate(2027, 1, 2));
    QCOMPARE(picker.dateTimeValue(), core::EncodeDateTime(QDate(2027, 1, 2), QTime(14, 5, 7)));
    picker.setTimePart(QTime(6, 30, 0));
    QCOMPARE(picker.dateTimeValue(), core::EncodeDateTime(QDate(2027, 1, 2), QTime(6, 30, 0)));

    // A new display format does not lose either half.
    picker.applyFormats(core::FormatSettings::fromLocale(QLocale("en_US")), QLocale("en_US"));
    QCOMPARE(picker.dateTimeValue(), core::EncodeDateTime(QDate(2027, 1, 2), QTime(6, 30, 0)));
}

// The same moment, 14:05:07, in locales that differ in clock, separator and place of the day-half
// marker; the seconds must appear in each.
void TestWidgets::timePickerShowsSeconds_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::newRow("C") << "C"
                       << "14:05:07";
    QTest::newRow("en_US") << "en_US"
                           << "2:05:07 PM";
    QTest::newRow("ko_KR") << "ko_KR" << QString::fromUtf8("오후 2:05:07");
    QTest::newRow("fi_FI") << "fi_FI"
                           << "14.05.07";
}

void TestWidgets::timePickerShowsSeconds()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    TDateTimePicker picker(TDateTimePicker::Kind::Time);
    picker.applyFormats(core::FormatSettings::fromLocale(QLocale(locale)), QLocale(locale));
    picker.setTimePart(QTime(14, 5, 7));
    QCOMPARE(picker.text(), text);

    // The arrows step the field under the cursor; the seconds are one of them.
    picker.setCurrentSection(QDateTimeEdit::SecondSection);
    // stepBy() changes the current section only, so 14:05:07 becomes 14:05:08. This fails if the
    // seconds are shown but are not an editable field.
    picker.stepBy(1);
    QCOMPARE(picker.time(), QTime(14, 5, 8));
}

void TestWidgets::showMessageIsAPlainModalBox()
{
    // The box is expected to take its title from the application name, so the name is set to a
    // known value first.
    QApplication::setApplicationName("Vimbrel");
    QString title, text;
    bool noIcon = false;
    QStringList buttons;
    // ShowMessage() blocks until the box closes, so the inspection is queued beforehand and runs
    // in the box's own event loop. It copies what it needs into locals and then clicks OK, which
    // lets ShowMessage() return.
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        noIcon = box->icon() == QMessageBox::NoIcon;
        for (QAbstractButton* b : box->buttons())
            buttons << b->text();
        box->button(QMessageBox::Ok)->click();
    });
    forms::ShowMessage("function failed...");
    QCOMPARE(title, "Vimbrel");
    QCOMPARE(text, "function failed...");
    QVERIFY(noIcon);
    QCOMPARE(buttons, QStringList{"OK"});
}

// With a hook set, the text goes to the hook and no box opens, so both calls return without anyone
// clicking.
void TestWidgets::showMessageHook()
{
    QStringList shown;
    forms::setShowMessageHook([&](const QString& t) { shown << t; });
    forms::ShowMessage("one");
    forms::ShowMessage("two");
    // An empty function removes the hook. It must go before this test ends, because it refers to
    // the local list.
    forms::setShowMessageHook({});
    QCOMPARE(shown, (QStringList{"one", "two"}));
    QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
