/*
 * Checks the three information dialogs: their look, the place of their components, their texts,
 * the OK buttons, the mail link and what happens while one is open. Tables name a dialog by its
 * object name, which window() resolves to the instance inside that test's own Program. Opening a
 * dialog by exec() or from the menu blocks until it closes, so whatever has to happen inside is
 * queued on a zero timer first. Results are stored in local variables from within the modal loop
 * and compared after it returns.
 */
#include "LayoutChecks.h"
#include "Program.h"

#include "forms/Look.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using testing::FakeSystem;
using testing::Program;
using testing::Start;

namespace {

// Returns null for an unknown name. Callers other than windows() use the result unchecked, so
// their tables must hold one of the three object names.
QDialog* window(Program& p, const QString& name)
{
    // The element type is spelled out because the three pointers have different classes and a
    // plain braced list could not deduce a common one.
    for (QDialog* w : std::initializer_list<QDialog*>{&p.infoSw, &p.autore, &p.guide})
        if (w->objectName() == name)
            return w;
    return nullptr;
}

// Runs `action` once the window is the modal one, then closes it with its OK button.
void whileModal(QObject* context, QDialog* window, std::function<void()> action)
{
    // Must be called before the dialog is opened: the timer fires only when an event loop runs,
    // which is then the dialog's own.
    QTimer::singleShot(0, context, [window, action] {
        // When another window or none is modal, the action is skipped, so the caller's variables
        // keep their starting values and its comparisons fail.
        if (QApplication::activeModalWidget() != window)
            return;
        action();
        // The empty name matches every push button, so this relies on the OK button being the
        // first one directly under the dialog.
        window->findChild<QPushButton*>(QString(), Qt::FindDirectChildrenOnly)->click();
    });
}

} // namespace

class TestInfoWindows : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test, so no dialog is built ahead of the fonts.
    void initTestCase() { forms::loadDesignFonts(); }
    void windows_data();
    void windows();
    void components_data();
    void components();
    void okButtonsCloseWithOk_data();
    void okButtonsCloseWithOk();
    void guideText();
    void licenceText();
    void licenceFilesMatchTheWindow_data();
    void licenceFilesMatchTheWindow();
    void mailLink();
    void scheduleRunsWhileAWindowIsOpen();
    void keepsPlaceAndScrollPosition();
};

void TestInfoWindows::windows_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("size");

    // The object name serves twice: it finds the dialog and names its screenshot file.
    QTest::newRow("guide") << "Form4"
                           << "Guide" << QSize(635, 223);
    QTest::newRow("author") << "FrmAutore"
                            << "Autor Info" << QSize(370, 206);
    QTest::newRow("software information") << "FrmInfoSw"
                                          << "Fendrasto info" << QSize(785, 423);
}

void TestInfoWindows::windows()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QSize, size);

    Program p;
    QDialog* w = window(p, name);
    QVERIFY(w);
    QVERIFY(!w->isVisible());
    QCOMPARE(w->windowTitle(), caption);
    // Read before the window is shown, while no window manager can have resized it.
    QCOMPARE(w->size(), size);
    // Compares two palette roles rather than a fixed colour, so it holds under whatever colours
    // are in use.
    QCOMPARE(w->palette().color(QPalette::Window), w->palette().color(QPalette::Button));
    QCOMPARE(w->font().pixelSize(), 11);
    QCOMPARE(w->font().families().value(0), "Tahoma");
    QVERIFY(!w->font().bold());
    // Sizeable.
    QVERIFY(w->minimumSize() != w->maximumSize());

    // A picture of each window for people to compare with the design.
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Saving a picture does not create missing folders, so the folder has to exist first.
    QDir().mkpath(NOLVAR_SCREENSHOT_DIR);
    QVERIFY(w->grab().save(QStringLiteral(NOLVAR_SCREENSHOT_DIR "/%1.png").arg(name)));
    w->hide();
}

void TestInfoWindows::components_data()
{
    QTest::addColumn<QString>("windowName");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QRect>("geometry"); // width -1: a label sized to its text

    QTest::newRow("guide memo") << "Form4"
                                << "Memo1"
                                << "QPlainTextEdit"
                                << "Form4" << QRect(5, 8, 620, 145);
    QTest::newRow("guide OK") << "Form4"
                              << "BitBtn1"
                              << "QPushButton"
                              << "Form4" << QRect(268, 159, 77, 27);
    QTest::newRow("author panel") << "FrmAutore"
                                  << "Panel1"
                                  << "QFrame"
                                  << "FrmAutore" << QRect(72, 19, 233, 150);
    // Positions count from the parent named in the row: 16, 24 inside Panel1, itself at 72, 19,
    // comes to 88, 43 in the window.
    QTest::newRow("author name") << "FrmAutore"
                                 << "Label1"
                                 << "QLabel"
                                 << "Panel1" << QRect(16, 24, -1, -1);
    QTest::newRow("author copyright") << "FrmAutore"
                                      << "Label2"
                                      << "QLabel"
                                      << "Panel1" << QRect(16, 56, -1, -1);
    // Unlike the two labels above, this one has a fixed size, whatever its text needs.
    QTest::newRow("mail link") << "FrmAutore"
                               << "Label3"
                               << "QLabel"
                               << "Panel1" << QRect(16, 88, 152, 19);
    QTest::newRow("author OK") << "FrmAutore"
                               << "OKButton"
                               << "QPushButton"
                               << "FrmAutore" << QRect(141, 175, 77, 27);
    QTest::newRow("version") << "FrmInfoSw"
                             << "Label1"
                             << "QLabel"
                             << "FrmInfoSw" << QRect(8, 8, -1, -1);
    QTest::newRow("licence memo") << "FrmInfoSw"
                                  << "Memo1"
                                  << "QPlainTextEdit"
                                  << "FrmInfoSw" << QRect(8, 27, 769, 358);
    QTest::newRow("software OK") << "FrmInfoSw"
                                 << "OKButton"
                                 << "QPushButton"
                                 << "FrmInfoSw" << QRect(335, 391, 77, 27);
}

void TestInfoWindows::components()
{
    QFETCH(QString, windowName);
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, parentName);
    QFETCH(QRect, geometry);

    Program p;
    QDialog* w = window(p, windowName);
    w->show();
    // Placement is checked on a window that is really up, after Qt has applied pending layout and
    // style work.
    QVERIFY(QTest::qWaitForWindowExposed(w));
    auto* widget = w->findChild<QWidget*>(name);
    QVERIFY2(widget, qPrintable(name));
    testing::checkPlacedAsDesigned(widget, className, parentName, geometry);
    // A failed check inside a helper returns only from the helper, so the test has to stop here by
    // itself.
    if (QTest::currentTestFailed())
        return;
    // Applies to the two memo rows; for other classes the cast gives null and the block is
    // skipped.
    if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) {
        QVERIFY(memo->isReadOnly());
        // Without wrapping, long lines run past the edge and are reached by the horizontal bar,
        // whose position keepsPlaceAndScrollPosition relies on.
        QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }
    w->hide();
}

void TestInfoWindows::okButtonsCloseWithOk_data()
{
    QTest::addColumn<QString>("windowName");
    QTest::addColumn<QString>("button");
    // The guide's button has a different object name from the other two, hence the column for it.
    QTest::newRow("guide") << "Form4"
                           << "BitBtn1";
    QTest::newRow("author") << "FrmAutore"
                            << "OKButton";
    QTest::newRow("software information") << "FrmInfoSw"
                                          << "OKButton";
}

void TestInfoWindows::okButtonsCloseWithOk()
{
    QFETCH(QString, windowName);
    QFETCH(QString, button);

    Program p;
    QDialog* w = window(p, windowName);
    auto* ok = w->findChild<QPushButton*>(button);
    QCOMPARE(ok->text(), "OK");
    QVERIFY(!ok->icon().isNull());
    // The key press below depends on this: a dialog passes Return on to its default button.
    QVERIFY(ok->isDefault());
    QCOMPARE(ok->font().pixelSize(), 11);
    QVERIFY(ok->font().bold());
    // The button has a font of its own, bold MS Sans Serif, while the dialog around it uses plain
    // Tahoma.
    QCOMPARE(ok->font().families().value(0), "MS Sans Serif");
    QCOMPARE(ok->palette().color(QPalette::ButtonText), QColor(Qt::black));

    // Neither Accepted (1) nor Rejected (0), so the start value cannot pass for a result.
    int result = -1;
    // Queued before exec() because that call blocks. The key goes to the dialog and not to the
    // button, which puts the default button to the test.
    QTimer::singleShot(0, this, [&] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return); });
    result = w->exec();
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(!w->isVisible());
}

void TestInfoWindows::guideText()
{
    Program p;
    const QStringList lines = p.guide.Memo1->toPlainText().split(u'\n');
    // Compared character for character, with the blank and tab that end the first line and the
    // spelling as it stands. The accented letters are written as UTF-8 bytes, so they do not
    // depend on the encoding of this source file; the blank after each ends the hex escape.
    const QStringList expected{
        "Nolvar is a freeware software used for having a possibility to connect/disconnect to internet in automatic "
        "way, \t",
        "through  a clock and a date setting,in this way is also possible to power off the computer.",
        "To connect to internet in automatic way is important write name of connection, login name and password.",
        "",
        QString::fromUtf8("Nolvar \xc3\xa8 un software freeware che consente di impostare, attraverso la regolazione "
                          "d'un orologio e un datario, la connessione "),
        QString::fromUtf8("o disconnessione di interne,allo stesso modo \xc3\xa8 possibile anche spegnare il computer"),
        QString::fromUtf8("Per connettersi automatcamente a internet \xc3\xa8 necessario scrivere il nome della "
                          "connessione, il login e la password."),
    };
    // Comes before the loop, which indexes lines by the length of the expected list.
    QCOMPARE(lines.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(lines[i], expected[i]);
}

void TestInfoWindows::licenceText()
{
    Program p;
    QCOMPARE(p.infoSw.Label1->text(), "Nolvar Vers 1.0");
    const QStringList lines = p.infoSw.Memo1->toPlainText().split(u'\n');
    QCOMPARE(lines.size(), 34);
    // The title line is three tabs and 54 blanks before the text, all of which count.
    QCOMPARE(lines[0], "\t\t\t" + QString(54, u' ') + "ITALIAN AND ENGLISH INFO");
    // Two halves, each closed by a copyright line.
    const QList<int> copyrights = [&] {
        QList<int> at;
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].startsWith("Copyright"))
                at << i;
        return at;
    }();
    QCOMPARE(copyrights.size(), 2);
    QCOMPARE(copyrights.last(), 33);
    QVERIFY(lines.mid(1, copyrights[0]).join(' ').contains(QString::fromUtf8("gratuitamente")));
    QVERIFY(lines.mid(copyrights[0] + 1).join(' ').contains("free of charge"));
    // Joining with blanks lets a phrase be found even where the memo breaks it over two lines.
    QVERIFY(lines.join(' ').contains("without any warranty"));
}

// The licence shipped as files says what the window says, paragraph for paragraph.
void TestInfoWindows::licenceFilesMatchTheWindow_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("withCopyrightLines");
    QTest::newRow("LICENSE") << "LICENSE" << true;
    // The copyright file names the holders in a field of its own.
    QTest::newRow("debian/copyright") << "debian/copyright" << false;
}

void TestInfoWindows::licenceFilesMatchTheWindow()
{
    QFETCH(QString, file);
    QFETCH(bool, withCopyrightLines);

    // The folder is fixed at build time, so the test does not depend on the directory it is run
    // from.
    QFile f(QStringLiteral(NOLVAR_SOURCE_DIR "/") + file);
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
    // Line breaks and indents aside (the copyright file indents its text and marks empty lines with a dot, which
    // stand between the paragraphs compared).
    const QString flat = QString::fromUtf8(f.readAll()).simplified();

    Program p;
    // Section 1 onward drops the title line, which the files need not have. The pattern takes a
    // run of blank lines as one separator, since \s also matches line ends.
    const QStringList paragraphs =
        p.infoSw.Memo1->toPlainText().section(u'\n', 1).split(QRegularExpression(QStringLiteral(R"(\n\s*\n)")));
    // Counts the paragraphs really compared, so that an empty memo or a split gone wrong cannot
    // pass by comparing nothing.
    int compared = 0;
    for (const QString& paragraph : paragraphs) {
        // Collapses blanks, tabs and line breaks just as was done for the file, so the two may
        // wrap their lines at different places.
        const QString words = paragraph.simplified();
        // An empty string is contained in every text and would inflate the count.
        if (words.isEmpty() || (!withCopyrightLines && words.startsWith("Copyright")))
            continue;
        QVERIFY2(flat.contains(words), qPrintable(file + " lacks: " + words));
        ++compared;
    }
    QCOMPARE(compared, withCopyrightLines ? 12 : 10);
}

void TestInfoWindows::mailLink()
{
    Program p;
    TFrmAutore& autore = p.autore;
    autore.show();
    QVERIFY(QTest::qWaitForWindowExposed(&autore));

    QCOMPARE(autore.Label3->text(), "Send me an e-mail");
    QCOMPARE(autore.Label3->font().pixelSize(), 16);
    QVERIFY(autore.Label3->font().bold());
    QVERIFY(autore.Label3->font().underline());
    QCOMPARE(autore.Label3->cursor().shape(), Qt::PointingHandCursor);
    // The link takes the dialog's active highlight colour, so it follows the palette instead of a
    // fixed blue.
    QCOMPARE(autore.Label3->palette().color(QPalette::WindowText),
             autore.palette().color(QPalette::Active, QPalette::Highlight));
    QCOMPARE(autore.Label1->text(), "The Nolvar developers");
    QVERIFY(autore.Label2->text().startsWith(QString::fromUtf8("\xc2\xa9 2026")));

    QTest::mouseClick(autore.Label3, Qt::LeftButton);
    // One click opens exactly one link, built from the address the class itself gives out.
    QCOMPARE(p.system.openedLinks, QStringList{"mailto:" + TFrmAutore::mailAddress()});
    // The owner is the author dialog that was clicked, not the main window behind it.
    QCOMPARE(p.system.linkOwners, std::vector<QWindow*>{autore.windowHandle()});
    QVERIFY(autore.isVisible());
    // A press that leaves the label before release is not a click.
    QTest::mousePress(autore.Label3, Qt::LeftButton);
    // The point is relative to the label, so -5, -5 lies above and to the left of it. The count
    // stays at 1 from the full click before.
    QTest::mouseRelease(autore.Label3, Qt::LeftButton, {}, QPoint(-5, -5));
    QCOMPARE(p.system.openedLinks.size(), 1);
}

void TestInfoWindows::scheduleRunsWhileAWindowIsOpen()
{
    Program p;
    TForm1& form = p.form;
    // Start is 14:05:07, so the connection falls due at 14:05:27.
    const QDateTime moment = Start.addSecs(20);
    form.DateTimePicker3->setTimePart(moment.time());
    form.DateTimePicker4->setDatePart(moment.date());
    form.show();

    std::size_t launchedWhileOpen = 0;
    whileModal(this, &p.guide, [&] {
        // The clock moves only inside the modal loop, so the launch cannot have happened before
        // the guide was open.
        p.clock.set(moment);
        // The connect timer's tick, delivered by the window's own modal loop.
        emit form.Timer3->OnTimer();
        // Taken while the guide is still open; a count read after trigger() returns could include
        // a launch made once it had closed.
        launchedWhileOpen = p.system.launched.size();
    });
    // Returns only after the queued action has clicked OK, so the lines below see the finished
    // state.
    form.Help1->trigger();
    QCOMPARE(launchedWhileOpen, 1u);
    QVERIFY(!p.guide.isVisible());
}

void TestInfoWindows::keepsPlaceAndScrollPosition()
{
    Program p;
    TForm4& guide = p.guide;
    guide.show();
    QVERIFY(QTest::qWaitForWindowExposed(&guide));
    // Moved by the user through the window manager: Qt does not count that as placed by the program.
    guide.move(123, 77);
    // move() sets this attribute, and QDialog may place a window without it anew when showing it,
    // so clearing it puts the kept position to the test.
    guide.setAttribute(Qt::WA_Moved, false);
    // Differs from the design's 635 by 223, so a dialog reset to its design size would be noticed.
    guide.resize(500, 200);
    QScrollBar* bar = guide.Memo1->horizontalScrollBar();
    // Without a range the bar could only stand at 0, and an unchanged position would prove
    // nothing.
    QVERIFY(bar->maximum() > 0);
    // Halfway is neither end, so a jump to the start or to the end both show.
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();
    // Closes the guide through its own button, so the second opening below starts from what an
    // ordinary close leaves behind.
    guide.BitBtn1->click();
    QVERIFY(!guide.isVisible());

    QPoint placed;
    QSize sized;
    int scroll = -1;
    // Position, size and scroll are read while the guide is open again, because showing it is the
    // step that could reset them.
    whileModal(this, &guide, [&] {
        placed = guide.pos();
        sized = guide.size();
        scroll = guide.Memo1->horizontalScrollBar()->value();
    });
    p.form.Help1->trigger();
    QCOMPARE(placed, QPoint(123, 77));
    QCOMPARE(sized, QSize(500, 200));
    QCOMPARE(scroll, scrolled);
}

QTEST_MAIN(TestInfoWindows)
#include "tst_infowindows.moc"
