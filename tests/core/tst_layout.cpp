/*
 * Checks that widening the controls of a row pushes later ones right by the growth before them, so
 * that the gaps between them stay.
 */
#include "core/Layout.h"

#include <QTest>

using core::Span;
using Row = std::array<Span, 3>;
using Growth = std::array<int, 3>;
// The aliases keep the comma of std::array out of the macro's arguments.
Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(Growth)

class TestLayout : public QObject {
    Q_OBJECT
private slots:
    void widenRow_data();
    void widenRow();
};

void TestLayout::widenRow_data()
{
    QTest::addColumn<Growth>("growth");
    QTest::addColumn<Row>("row");

    const Row designed{{{131, 73}, {210, 82}, {303, 97}}};
    QTest::newRow("nothing grows") << Growth{0, 0, 0} << designed;
    QTest::newRow("shrinking counts as none") << Growth{-20, -1, 0} << designed;
    QTest::newRow("first grows: the rest move along") << Growth{15, 0, 0} << Row{{{131, 88}, {225, 82}, {318, 97}}};
    QTest::newRow("second grows: the first stays") << Growth{0, 9, 0} << Row{{{131, 73}, {210, 91}, {312, 97}}};
    // The second starts at 210 + 15 = 225, the third at 303 + 15 + 9 = 327; the gaps remain 6 and
    // 11.
    QTest::newRow("both grow: the gaps stay") << Growth{15, 9, 0} << Row{{{131, 88}, {225, 91}, {327, 97}}};
}

void TestLayout::widenRow()
{
    QFETCH(Growth, growth);
    QFETCH(Row, row);
    const Row designed{{{131, 73}, {210, 82}, {303, 97}}};
    QVERIFY(core::widenRow(designed, growth) == row);
}

QTEST_APPLESS_MAIN(TestLayout)
#include "tst_layout.moc"
