#include "forms/FocusAnnouncement.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Every accessibility report, as a screen reader's bridge would receive it: which object, and what.
struct Report {
    QObject* object;
    QAccessible::Event type;
    friend bool operator==(const Report&, const Report&) = default;
};
QList<Report> reports;

void record(QAccessibleEvent* event)
{
    reports.append({event->object(), event->type()});
}

// A window of two fields and a label, the second field entered with Tab from the first.
struct Fields {
    explicit Fields(bool announceFirst)
    {
        auto* layout = new QVBoxLayout(&window);
        for (QLineEdit* edit : {&first, &second}) {
            edit->setParent(&window);
            edit->setText(QStringLiteral("text"));
            layout->addWidget(edit);
        }
        label.setParent(&window);
        layout->addWidget(&label);
        if (announceFirst)
            forms::announceFocusFirst(&second);
        window.show();
        // On an X server without a window manager the program gives itself the focus.
        window.activateWindow();
        first.setFocus();
    }
    QWidget window;
    QLineEdit first;
    QLineEdit second;
    QLabel label;
};

QList<QAccessible::Event> of(QObject* object)
{
    QList<QAccessible::Event> types;
    for (const Report& report : reports) {
        if (report.object == object)
            types << report.type;
    }
    return types;
}

QList<Report> notOf(QObject* object)
{
    QList<Report> others;
    for (const Report& report : reports) {
        if (report.object != object)
            others << report;
    }
    return others;
}

} // namespace

class TestFocusAnnouncement : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void tabIntoAFieldReportsItsFocusFirst();
    void othersReportsPassUntouched();
    void theHandlerBeforeIsBackAfterwards();

private:
    QAccessible::UpdateHandler m_previous = nullptr;
};

void TestFocusAnnouncement::initTestCase()
{
    // As when a screen reader runs (this test is given an accessibility bus of its own): Qt reports to its bridge,
    // here to the recorder in its place.
    QTRY_VERIFY2(QAccessible::isActive(), "accessibility is off: run it with tests/e2e/on_desktop.py");
}

void TestFocusAnnouncement::init()
{
    reports.clear();
    m_previous = QAccessible::installUpdateHandler(record);
}

void TestFocusAnnouncement::cleanup()
{
    QAccessible::installUpdateHandler(m_previous);
}

void TestFocusAnnouncement::tabIntoAFieldReportsItsFocusFirst()
{
    Fields fields(true);
    QVERIFY(QTest::qWaitForWindowActive(&fields.window));
    reports.clear();
    QTest::keyClick(&fields.first, Qt::Key_Tab);
    QApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), &fields.second);
    const QList<QAccessible::Event> entered = of(&fields.second);
    QVERIFY2(!entered.isEmpty(), "the field reported nothing");
    QCOMPARE(entered.first(), QAccessible::Focus);
    // Its caret and selection, reported with the focus, do not come before it.
    QCOMPARE(entered.count(QAccessible::Focus), 1);

    // Once entered, the field's own reports flow as Qt makes them.
    reports.clear();
    QTest::keyClick(&fields.second, Qt::Key_Home);
    QVERIFY(of(&fields.second).contains(QAccessible::TextCaretMoved));
}

void TestFocusAnnouncement::othersReportsPassUntouched()
{
    // The same walk with and without the hold-back: what the other objects report is the same, in the same order.
    QList<QList<QAccessible::Event>> othersByRun;
    for (bool announceFirst : {false, true}) {
        Fields fields(announceFirst);
        QVERIFY(QTest::qWaitForWindowActive(&fields.window));
        reports.clear();
        QTest::keyClick(&fields.first, Qt::Key_Tab);
        fields.label.setText(QStringLiteral("changed"));
        QApplication::processEvents();
        QList<QAccessible::Event> others;
        for (const Report& report : notOf(&fields.second))
            others << report.type;
        QVERIFY(!others.isEmpty());
        othersByRun << others;
    }
    QCOMPARE(othersByRun[1], othersByRun[0]);
}

void TestFocusAnnouncement::theHandlerBeforeIsBackAfterwards()
{
    Fields fields(true);
    QVERIFY(QTest::qWaitForWindowActive(&fields.window));
    QTest::keyClick(&fields.first, Qt::Key_Tab);
    QApplication::processEvents();
    QTest::keyClick(&fields.second, Qt::Key_Backtab);
    QApplication::processEvents();
    // Whatever handled the reports before the field was entered handles them again.
    QVERIFY(QAccessible::installUpdateHandler(record) == &record);
}

QTEST_MAIN(TestFocusAnnouncement)
#include "tst_focusannouncement.moc"
