// The wall-clock alarm a hidden window sleeps on: at its instant and not before, once, and at once for a new time zone.
#include "system/linux/WallClockAlarm.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using os::nix::WallClockAlarm;

namespace {

// The alarm's rings, each with the wall-clock moment it came at.
struct Rings {
    std::function<void()> counter()
    {
        return [this] {
            at << QDateTime::currentMSecsSinceEpoch();
        };
    }
    QList<qint64> at;
};

bool writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

class TestWallClock : public QObject {
    Q_OBJECT
private slots:
    void ringsAtTheInstantNotBefore();
    void ringsOnceThenRests();
    void setAgainReplacesAndCancelSilences();
    void newTimeZoneRingsAtOnce_data();
    void newTimeZoneRingsAtOnce();
};

void TestWallClock::ringsAtTheInstantNotBefore()
{
    WallClockAlarm alarm;
    Rings rings;
    const qint64 at = QDateTime::currentMSecsSinceEpoch() + 300;
    alarm.set(at, rings.counter());
    QTRY_COMPARE_WITH_TIMEOUT(rings.at.size(), 1, 5000);
    QVERIFY2(rings.at[0] >= at, qPrintable(QStringLiteral("%1 ms early").arg(at - rings.at[0])));
}

void TestWallClock::ringsOnceThenRests()
{
    WallClockAlarm alarm;
    Rings rings;
    // An instant already past rings at once; without one, only a change of the clock would.
    alarm.set(QDateTime::currentMSecsSinceEpoch() - 1000, rings.counter());
    QTRY_COMPARE_WITH_TIMEOUT(rings.at.size(), 1, 5000);
    QTest::qWait(300);
    QCOMPARE(rings.at.size(), 1);
    alarm.set(std::nullopt, rings.counter());
    QTest::qWait(500);
    QCOMPARE(rings.at.size(), 1);
}

void TestWallClock::setAgainReplacesAndCancelSilences()
{
    WallClockAlarm alarm;
    Rings first, second;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    alarm.set(now + 200, first.counter());
    alarm.set(now + 400, second.counter());
    QTRY_COMPARE_WITH_TIMEOUT(second.at.size(), 1, 5000);
    QVERIFY(second.at[0] >= now + 400);
    QCOMPARE(first.at.size(), 0);

    alarm.set(QDateTime::currentMSecsSinceEpoch() + 200, first.counter());
    alarm.cancel();
    QTest::qWait(600);
    QCOMPARE(first.at.size(), 0);
}

void TestWallClock::newTimeZoneRingsAtOnce_data()
{
    // How a new zone arrives: timedatectl renames a new link over the file, `ln -sf` removes it and makes it anew,
    // and where the file is a copy it is written over. Another file of the folder changing is no news.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("rings");
    QTest::newRow("renamed over") << "rename" << true;
    QTest::newRow("removed and linked anew") << "relink" << true;
    QTest::newRow("written over") << "write" << true;
    QTest::newRow("another file") << "other" << false;
}

void TestWallClock::newTimeZoneRingsAtOnce()
{
    QFETCH(QString, how);
    QFETCH(bool, rings);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString zone = folder.filePath(QStringLiteral("localtime"));
    QVERIFY(QFile::link(QStringLiteral("/usr/share/zoneinfo/Europe/Berlin"), zone));
    WallClockAlarm alarm(zone);
    Rings heard;
    alarm.set(QDateTime::currentMSecsSinceEpoch() + 60000, heard.counter());

    if (how == u"rename") {
        const QString next = folder.filePath(QStringLiteral(".localtime.new"));
        QVERIFY(QFile::link(QStringLiteral("/usr/share/zoneinfo/Asia/Tokyo"), next));
        QCOMPARE(std::rename(QFile::encodeName(next).constData(), QFile::encodeName(zone).constData()), 0);
    } else if (how == u"relink") {
        QVERIFY(QFile::remove(zone));
        QVERIFY(QFile::link(QStringLiteral("/usr/share/zoneinfo/Asia/Tokyo"), zone));
    } else if (how == u"write") {
        QVERIFY(QFile::remove(zone));
        QVERIFY(writeFile(zone, "TZif"));
        heard.at.clear(); // making the copy is news already; writing it over must be too
        QTRY_COMPARE_WITH_TIMEOUT(heard.at.size(), 1, 5000);
        heard.at.clear();
        alarm.set(QDateTime::currentMSecsSinceEpoch() + 60000, heard.counter());
        QVERIFY(writeFile(zone, "TZif2"));
    } else {
        QVERIFY(writeFile(folder.filePath(QStringLiteral("resolv.conf")), "nameserver 192.0.2.1\n"));
    }
    if (rings) {
        QTRY_COMPARE_WITH_TIMEOUT(heard.at.size(), 1, 5000);
    } else {
        QTest::qWait(500);
        QCOMPARE(heard.at.size(), 0);
    }
}

QTEST_MAIN(TestWallClock)
#include "tst_wallclock.moc"
