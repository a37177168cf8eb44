/*
 * Runs the main form on fakes and compares what it shows with the expected design, texts and
 * behaviour. Each test builds its own Program, which holds the form together with a fake clock, a
 * fake system and the information windows, so no state passes from one test or data row to the
 * next. Answers the form reads at start-up go in through the Program constructor; later changes go
 * through p.system, followed by a refresh. Tests that open a modal window or run the event loop
 * queue their action on a zero timer first, because the call that follows blocks.
 */
#include "LayoutChecks.h"
#include "Program.h"

#include "forms/Look.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>

#include <map>

using testing::FakeClock;
using testing::FakeSystem;
using testing::Program;
using testing::Start;

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the table for the slot with the rest of the name, which then runs once per row, so the two
// names must change together.
class TestUnit1 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void layout_data();
    void layout();
    void window();
    void menu();
    void tabOrder();
    void passwordShowsHashes();
    void formCreateReadsTheClockOnce();
    void statusRefresh_data();
    void statusRefresh();
    void menuItemsShowTheirWindowsModally_data();
    void menuItemsShowTheirWindowsModally();
    void closeEndsTheProgram_data();
    void closeEndsTheProgram();
    void followsTheRegionalSettings();
    void framesShowInEveryStyle_data();
    void framesShowInEveryStyle();
};

// Qt Test calls this once, before the first test, so the fonts are loaded before a form measures
// its labels.
void TestUnit1::initTestCase()
{
    // The faces the design was drawn with, as the program loads them.
    forms::loadDesignFonts();
}

// One row for each named widget of the form. The row name is also the object name that layout()
// searches for, so a widget renamed in the form has to be renamed here.
void TestUnit1::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QRect>("geometry"); // width and height -1: a label sized to its text
    QTest::addColumn<QString>("text");   // null: filled at run time
    QTest::addColumn<bool>("bold");

    // Labels carry only a position; the size of -1 by -1 marks them as sized to their text. A null
    // text stays a null QString, which makes layout() skip the text comparison.
    const auto label = [](const char* name, const char* parent, int x, int y, const char* text, bool bold = false) {
        QTest::newRow(name) << name << "QLabel" << parent << QRect(x, y, -1, -1)
                            << (text ? QString::fromUtf8(text) : QString()) << bold;
    };
    // Controls have a fixed size and are expected not to be bold. Passing nullptr as text gives a
    // null QString, so the pickers, whose text depends on clock and locale, are not compared by
    // text.
    const auto control = [](const char* name, const char* cls, const char* parent, QRect geometry,
                            const char* text = "") {
        QTest::newRow(name) << name << cls << parent << geometry << QString::fromUtf8(text) << false;
    };

    label("Label5", "ClientArea", 311, 8, "Time", true);
    label("Label6", "ClientArea", 348, 8, nullptr, true);
    label("Label9", "ClientArea", 311, 27, "Date", true);
    label("Label10", "ClientArea", 348, 27, nullptr, true);
    control("TabControl2", "QFrame", "ClientArea", {8, 40, 409, 126});
    control("TabControl1", "QFrame", "ClientArea", {8, 163, 409, 126});
    label("Label15", "ClientArea", 32, 295, "POWER OFF PC", true);
    control("DateTimePicker5", "forms::TDateTimePicker", "ClientArea", {144, 320, 73, 21}, nullptr);
    control("DateTimePicker6", "forms::TDateTimePicker", "ClientArea", {223, 320, 82, 21}, nullptr);
    control("Button3", "QPushButton", "ClientArea", {311, 320, 97, 21}, "&Power off PC Now");

    // Positions inside a panel count from the panel's own corner. TabControl2 stands at (8, 40),
    // so Button2 at (303, 78) lies at (311, 118) in the client area.
    label("Label14", "TabControl2", 24, 3, "INTERNET CONNECT/DISCONNECT", true);
    label("Label1", "TabControl2", 24, 32, "iP");
    label("Label2", "TabControl2", 131, 32, nullptr);
    label("Label3", "TabControl2", 24, 51, "Connection  ");
    label("Label4", "TabControl2", 131, 51, nullptr);
    label("Label7", "TabControl2", 24, 81, "Disconnected at:");
    control("DateTimePicker1", "forms::TDateTimePicker", "TabControl2", {131, 78, 73, 21}, nullptr);
    control("DateTimePicker2", "forms::TDateTimePicker", "TabControl2", {210, 78, 82, 21}, nullptr);
    control("Button2", "QPushButton", "TabControl2", {303, 78, 97, 21}, "&Disconneted Now");

    label("Label8", "TabControl1", 24, 10, "Connected at:");
    control("DateTimePicker3", "forms::TDateTimePicker", "TabControl1", {128, 10, 73, 21}, nullptr);
    control("DateTimePicker4", "forms::TDateTimePicker", "TabControl1", {207, 10, 82, 21}, nullptr);
    control("Button1", "QPushButton", "TabControl1", {303, 9, 97, 21}, "&Connected Now");
    label("Label11", "TabControl1", 24, 41, "Connection Name");
    control("edtEntry", "QLineEdit", "TabControl1", {128, 41, 161, 21});
    label("Label12", "TabControl1", 24, 68, "Login");
    control("edtUser", "QLineEdit", "TabControl1", {128, 68, 161, 21});
    label("Label13", "TabControl1", 24, 100, "Password");
    control("edtPass", "QLineEdit", "TabControl1", {128, 100, 161, 21});
}

// Finds one widget by object name, at whatever depth, and checks its place, then its text, then
// its font. The locale is set before the window is shown, so the sizes do not depend on the
// settings of the machine.
void TestUnit1::layout()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, parentName);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(bool, bold);

    Program p;
    TForm1& form = p.form;
    // A language the design was drawn for; a 12-hour clock widens the time pickers.
    form.applyLocale(QLocale(QStringLiteral("de_DE")));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    auto* widget = form.findChild<QWidget*>(name);
    QVERIFY2(widget, qPrintable(name));
    testing::checkPlacedAsDesigned(widget, className, parentName, geometry);
    // A failed check inside the helper returns only from the helper. Without this test the
    // function would go on and report follow-up failures for the same widget.
    if (QTest::currentTestFailed())
        return;
    // The casts choose the accessor by widget type. A widget that is none of the three, such as a
    // panel, passes without a text comparison.
    if (!text.isNull()) {
        if (auto* l = qobject_cast<QLabel*>(widget))
            QCOMPARE(l->text(), text);
        else if (auto* b = qobject_cast<QPushButton*>(widget))
            QCOMPARE(b->text(), text);
        else if (auto* e = qobject_cast<QLineEdit*>(widget))
            QCOMPARE(e->text(), text);
    }
    QCOMPARE(widget->font().bold(), bold);
    // Qt returns -1 here for a font set in points, so this also demands that the size was given in
    // pixels, which does not vary with screen resolution.
    QCOMPARE(widget->font().pixelSize(), 11);
    // value(0) gives an empty string when no family is set, so the comparison fails cleanly
    // instead of reading past the list.
    QCOMPARE(widget->font().families().value(0), "Tahoma");
}

void TestUnit1::window()
{
    Program p;
    TForm1& form = p.form;
    form.applyLocale(QLocale(QStringLiteral("de_DE")));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QCOMPARE(form.objectName(), "Form1");
    QCOMPARE(form.windowTitle(), "Kestrova");
    // The central widget is measured, not the window, so the height of the menu bar and the window
    // frame do not count.
    QCOMPARE(form.centralWidget()->size(), QSize(427, 361));
    QCOMPARE(form.palette().color(QPalette::Window), form.palette().color(QPalette::Button));

    // Every schedule row pairs a time picker with a date picker; swapping the two members would
    // show up here.
    for (const forms::ScheduleRow& row : form.scheduleRows()) {
        QCOMPARE(row.time->kind(), forms::TDateTimePicker::Kind::Time);
        QCOMPARE(row.date->kind(), forms::TDateTimePicker::Kind::Date);
        QVERIFY(row.date->calendarPopup());
    }
}

// Flattens the menu bar into one string list per menu: object name, title, then "name=text" for
// each item. The File menu becomes File1, &File, Close1=&Close. Comparing whole lists also catches
// a changed order or an extra item.
void TestUnit1::menu()
{
    Program p;
    TForm1& form = p.form;

    QList<QStringList> shown;
    for (QAction* top : form.menuBar()->actions()) {
        QStringList entry{top->menu()->objectName(), top->text()};
        for (QAction* item : top->menu()->actions()) {
            entry << item->objectName() + '=' + item->text();
            QVERIFY(item->shortcut().isEmpty());
        }
        shown << entry;
    }
    const QList<QStringList> expected{
        {"File1", "&File", "Close1=&Close"},
        {"N1", "&?", "Authr1=&Author info", "Fendrastoinfo1=Nolvar info", "Help1=Help"},
    };
    QCOMPARE(shown, expected);
    QCOMPARE(form.menuBar()->objectName(), "MainMenu1");
}

// Walks the focus ring with real Tab presses. The twelve presses visit the twelve widgets and end
// on edtEntry again, which proves that the ring closes and nothing else takes the focus.
void TestUnit1::tabOrder()
{
    Program p;
    TForm1& form = p.form;
    form.show();
    // Keyboard focus exists only in an active window; before that focusWidget() may be null, and
    // the lines below dereference it.
    QVERIFY(QTest::qWaitForWindowActive(&form));

    form.edtEntry->setFocus();
    QStringList visited{QApplication::focusWidget()->objectName()};
    for (int i = 0; i < 12; ++i) {
        // The key goes to whichever widget has the focus now, so it is looked up again on each
        // turn. The expected list gives a picker a single stop, so one Tab must leave it rather
        // than move on to its next field.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    const QStringList expected{
        "edtEntry",        "edtUser",         "edtPass", "DateTimePicker3", "DateTimePicker4", "Button1", "Button3",
        "DateTimePicker5", "DateTimePicker6", "Button2", "DateTimePicker2", "DateTimePicker1", "edtEntry"};
    QCOMPARE(visited, expected);
}

// The mask may change only what is displayed: text() must still return the typed characters, while
// displayText() has one hash for each of the eight, the space included.
void TestUnit1::passwordShowsHashes()
{
    Program p;
    TForm1& form = p.form;
    form.show();
    QTest::keyClicks(form.edtPass, "s3cr et!");
    QCOMPARE(form.edtPass->text(), "s3cr et!");
    QCOMPARE(form.edtPass->displayText(), "########");
}

void TestUnit1::formCreateReadsTheClockOnce()
{
    // One millisecond passes at every reading, across midnight: every picker, and every schedule's spent start-up
    // moment, is the one reading's, so no row stands on another day than the others.
    Program p({}, FakeClock(QDateTime(QDate(2026, 12, 13), QTime(23, 59, 59, 999)), 1));
    const TForm1& form = p.form;

    // A second reading would return midnight of 14 December, one millisecond later, and the rows
    // could then differ by a day. The count is taken straight after construction, so start-up
    // itself is what is measured.
    QCOMPARE(p.clock.readings, 1);
    const QDate today(2026, 12, 13);
    for (const forms::ScheduleRow& row : form.scheduleRows()) {
        QCOMPARE(row.date->date(), today);
        QCOMPARE(row.time->time(), QTime(23, 59, 59, 999));
    }
    // Start-up also asks the system once for the addresses and once for the connection state.
    QCOMPARE(p.system.ipQueries, 1);
    QCOMPARE(p.system.stateQueries, 1);
}

// Each address is expected with its own line end, the last one included. A connection state that
// is absent and one that is present but of unknown kind are separate rows, since connectedState()
// can return either.
void TestUnit1::statusRefresh_data()
{
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<std::optional<quint32>>("flags");
    QTest::addColumn<QString>("label2");
    QTest::addColumn<QString>("label4");

    QTest::newRow("two adapters, proxy over LAN") << QStringList{"192.0.2.10", "198.51.100.20"}
                                                  << std::optional<quint32>(0x06) << "192.0.2.10\r\n198.51.100.20\r\n"
                                                  << "Proxy Connection";
    QTest::newRow("one address, modem") << QStringList{"192.0.2.10"} << std::optional<quint32>(0x01) << "192.0.2.10\r\n"
                                        << "Modem Connection";
    QTest::newRow("nothing at all") << QStringList{} << std::optional<quint32>() << ""
                                    << "No Connection";
    QTest::newRow("connected, unknown kind") << QStringList{} << std::optional<quint32>(0x40) << ""
                                             << "";
}

void TestUnit1::statusRefresh()
{
    QFETCH(QStringList, addresses);
    QFETCH(std::optional<quint32>, flags);
    QFETCH(QString, label2);
    QFETCH(QString, label4);

    // The answers must be in place before the Program is built, because the form already queries
    // the system during its start-up.
    FakeSystem preset;
    preset.addresses = addresses;
    preset.flags = flags;
    Program p(preset);
    TForm1& form = p.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // Already filled when the window first shows.
    QCOMPARE(form.Label2->text(), label2);
    QCOMPARE(form.Label4->text(), label4);
    // The labels have to be resized whenever their text changes; a size left over from an earlier
    // text would differ from the size hint.
    QCOMPARE(form.Label2->size(), form.Label2->sizeHint());
    QCOMPARE(form.Label4->size(), form.Label4->sizeHint());
    if (addresses.size() == 2) {
        // One line an address: the label grows downwards.
        const int twoLines = form.Label2->height();
        // Only the row with two addresses can show shrinking. The answer is changed in p.system,
        // and StatusRefresh() then has to fetch it again and resize the label without moving its
        // top left corner.
        p.system.addresses = {"192.0.2.10"};
        form.StatusRefresh();
        QVERIFY2(form.Label2->height() < twoLines, "the label did not shrink to one address");
        QCOMPARE(form.Label2->pos(), QPoint(131, 32));
    }
}

// The first column is the object name of the menu action, not its visible text; the second is the
// object name of the window it must open.
void TestUnit1::menuItemsShowTheirWindowsModally_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("caption");

    QTest::newRow("author") << "Authr1"
                            << "FrmAutore"
                            << "Autor Info";
    QTest::newRow("software information") << "Fendrastoinfo1"
                                          << "FrmInfoSw"
                                          << "Fendrasto info";
    QTest::newRow("guide") << "Help1"
                           << "Form4"
                           << "Guide";
}

void TestUnit1::menuItemsShowTheirWindowsModally()
{
    QFETCH(QString, action);
    QFETCH(QString, window);
    QFETCH(QString, caption);

    Program p;
    TForm1& form = p.form;
    // Each window is asked for only when its item is chosen: none at start-up, none for another item.
    std::map<QString, int> asked;
    // Wraps a dialog of the Program in a function that counts each request under the dialog's
    // object name, so the map shows which windows were asked for and how often.
    const auto maker = [&asked](QDialog* w) {
        return [&asked, w] {
            ++asked[w->objectName()];
            return w;
        };
    };
    form.setInformationWindows(maker(&p.infoSw), maker(&p.autore), maker(&p.guide));
    // Runs the start-up step again with the counting makers installed, so a window requested there
    // would appear in the map.
    form.FormCreate();
    QVERIFY(asked.empty());
    form.show();

    QString seen;
    QString seenCaption;
    // trigger() does not return while the modal window is open. The timer therefore has to be
    // queued first; it fires inside the dialog's own event loop, notes what is shown and accepts
    // the dialog to release the call.
    QTimer::singleShot(0, this, [&] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            seen = modal->objectName();
            seenCaption = modal->windowTitle();
            modal->accept();
        }
    });
    form.findChild<QAction*>(action)->trigger();

    QCOMPARE(seen, window);
    QCOMPARE(seenCaption, caption);
    // Comparing the whole map demands exactly one request for the chosen window and none for the
    // other two.
    QCOMPARE(asked, (std::map<QString, int>{{window, 1}}));
    for (QDialog* w : std::initializer_list<QDialog*>{&p.infoSw, &p.autore, &p.guide})
        QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
}

void TestUnit1::closeEndsTheProgram_data()
{
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("File > Close") << true;
    QTest::newRow("close box") << false;
}

// Both ways of closing must end the event loop with exit code 0, which Qt returns when the last
// visible window closes.
void TestUnit1::closeEndsTheProgram()
{
    QFETCH(bool, byMenu);

    Program p;
    TForm1& form = p.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // The hidden information windows do not keep the program running.
    QTimer::singleShot(0, &form, [&] {
        if (byMenu)
            form.Close1->trigger();
        else
            form.close();
    });
    // If closing does not end the loop, this ends it after five seconds with code 2, so the test
    // fails on the comparison below instead of hanging.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(2); });
    watchdog.start(5000);
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!form.isVisible());
}

// Switches from the 12-hour start to German formats and back. Only the texts may change: 2:05:07
// PM becomes 14:05:07 and 12/13/26 becomes 13.12.26, while the pickers keep the date and time of
// Start.
void TestUnit1::followsTheRegionalSettings()
{
    // This test runs with LC_TIME=en_US: the window starts on the 12-hour clock.
    Program p;
    TForm1& form = p.form;
    QCOMPARE(form.formatSettings().LongTimeFormat, "h:mm:ss AMPM");
    QCOMPARE(form.DateTimePicker1->text(), "2:05:07 PM");
    QCOMPARE(form.DateTimePicker2->text(), "12/13/26");

    form.applyLocale(QLocale("de_DE"));
    QCOMPARE(form.formatSettings().LongTimeFormat, "hh:mm:ss");
    QCOMPARE(form.formatSettings().ShortDateFormat, "dd.MM.yy");
    QCOMPARE(form.DateTimePicker1->text(), "14:05:07");
    QCOMPARE(form.DateTimePicker2->text(), "13.12.26");
    QCOMPARE(form.DateTimePicker6->date(), Start.date());
    QCOMPARE(form.DateTimePicker5->time(), Start.time());

    // The system announces new settings: the window reads them again.
    QEvent changed(QEvent::LocaleChange);
    // sendEvent() delivers the event before it returns, so the formats can be checked at once. The
    // form must drop the German locale set above and return to the system's.
    QApplication::sendEvent(&form, &changed);
    QCOMPARE(form.formatSettings().LongTimeFormat, "h:mm:ss AMPM");
    QCOMPARE(form.formatSettings().ShortDateFormat, "M/d/yy");
    QCOMPARE(form.DateTimePicker3->text(), "2:05:07 PM");
}

// The rows come from the styles installed on the machine, so their number varies by platform.
void TestUnit1::framesShowInEveryStyle_data()
{
    QTest::addColumn<QString>("style");
    for (const QString& key : QStyleFactory::keys())
        QTest::newRow(qPrintable(key)) << key;
}

void TestUnit1::framesShowInEveryStyle()
{
    // The two panels are framed whatever style draws the window: the Windows style draws no frame for a plain
    // styled panel.
    QFETCH(QString, style);
    Program p;
    std::unique_ptr<QStyle> look(QStyleFactory::create(style));
    QVERIFY(look);
    // A style set on a widget does not pass to its children, so it is set on each descendant in
    // turn.
    for (QWidget* widget : p.form.findChildren<QWidget*>())
        widget->setStyle(look.get());
    for (QFrame* frame : {p.form.TabControl1, p.form.TabControl2}) {
        // grab() renders the panel into a pixmap, so the window need not be shown. Coordinates are
        // taken from the image, which may be larger than the widget on a scaled screen; unscaled,
        // a panel of 409 by 126 is sampled in row 63 at columns 0, 4 and 408.
        const QImage image = frame->grab().toImage();
        const int y = image.height() / 2;
        // Just inside the edge, where no control lies.
        const QColor inside = image.pixelColor(4, y);
        // A raised edge: light on the left, dark on the right, neither the panel's own face.
        const QColor left = image.pixelColor(0, y);
        const QColor right = image.pixelColor(image.width() - 1, y);
        QVERIFY2(left != inside && right != inside, qPrintable(frame->objectName()));
        QVERIFY2(left.lightness() > right.lightness(), qPrintable(frame->objectName()));
    }
    // setStyle() does not take ownership. The widgets go back to the application's style before
    // the unique_ptr deletes this one.
    for (QWidget* widget : p.form.findChildren<QWidget*>())
        widget->setStyle(nullptr);
}

// Generates a main() that creates the application object and runs the tests. The moc output is
// included below because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestUnit1)
#include "tst_unit1.moc"
