// The attention mark kept up while the window is not active, without a timer: when it is asked for, and when not.
#include "system/linux/Attention.h"

#include <QTest>
#include <QWindow>

using os::nix::AttentionKeeper;

class TestAttention : public QObject {
    Q_OBJECT
private slots:
    void askedWhenTheWindowIsLeft();
    void askedAgainWhereTheDesktopDropsIt();
};

void TestAttention::askedWhenTheWindowIsLeft()
{
    QWindow window;
    QWindow other;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    int asked = 0;
    new AttentionKeeper(
        &window, [&] { ++asked; }, 50);
    // Active at the first look: nothing to ask for.
    QTest::qWait(200);
    QCOMPARE(asked, 0);
    // Left for another window: asked once, with no timer asking again meanwhile; back: nothing more.
    other.show();
    other.requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QTRY_COMPARE(asked, 1);
    QTest::qWait(300);
    QCOMPARE(asked, 1);
    window.requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(asked, 1);
    other.requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QTRY_COMPARE(asked, 2);
}

void TestAttention::askedAgainWhereTheDesktopDropsIt()
{
    QWindow window;
    int asked = 0;
    auto* keeper = new AttentionKeeper(
        &window, [&] { ++asked; }, 50);
    // Never active: asked at the first look.
    QTRY_COMPARE(asked, 1);
    // The desktop shows the mark, then drops it while the window is still not active: asked again, once.
    keeper->markSeen(true);
    keeper->markSeen(true);
    QCOMPARE(asked, 1);
    keeper->markSeen(false);
    QCOMPARE(asked, 2);
    // A desktop that never showed it is not pressed.
    keeper->markSeen(false);
    QCOMPARE(asked, 2);
}

QTEST_MAIN(TestAttention)
#include "tst_attention.moc"
