// Starting the dialer on Linux: the fields as arguments, the password only on standard input, never waited for.
#include "core/DialCommand.h"
#include "system/linux/LinuxSystem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// The test looks for these bytes in other processes, so the text has to be one that no unrelated
// process would carry.
const QByteArray Password = "Pw-7f3a9 c41d";

// A stand-in dialer: records its arguments and input, then waits to be released so it can be looked at.
const char* const RecordingDialer = R"(#!/bin/sh
dir=$(dirname "$0")
for a in "$@"; do printf '%s\n' "$a"; done > "$dir/args"
cat > "$dir/input"
echo $$ > "$dir/pid"
while [ ! -e "$dir/release" ]; do sleep 0.05; done
cat "$dir/result" 2>/dev/null
)";

// A file that is missing or may not be read gives the same empty array as an empty one. The scan
// of /proc relies on this: a process that ends between listing and reading simply holds no match.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY returns from this helper only: a failure is recorded, but the calling test goes on. The
// permissions come last because they may take away the owner's right to write.
void writeProgram(const QString& path, const QByteArray& text, QFile::Permissions permissions)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    // Linux refuses to execute a file that is still open for writing, so it is closed before a
    // test launches it.
    file.close();
    QVERIFY(file.setPermissions(permissions));
}

} // namespace

class TestLauncher : public QObject {
    Q_OBJECT
private slots:
    void passwordNeverOnACommandLineOrEnvironment();
    void resultLine_data();
    void resultLine();
    void cannotStart_data();
    void cannotStart();
    void helperFolder_data();
    void helperFolder();
};

void TestLauncher::passwordNeverOnACommandLineOrEnvironment()
{
    QTemporaryDir dir;
    writeProgram(dir.filePath("nolvar-dial"), RecordingDialer, QFile::ReadOwner | QFile::ExeOwner);
    // A connection without a name is never connected, so launching has to work without D-Bus. The
    // last argument is the folder the dialer is started from.
    os::nix::LinuxSystem system([] { return QDBusConnection(QString()); }, {}, QProcessEnvironment::systemEnvironment(),
                                dir.path());

    // A shell would split or run this name, and the login looks like an option. Both must arrive
    // as one argument each, after the "--" that ends the options.
    const QString entry = "My ISP; rm -rf ~ \"x\"";
    const core::DialCommand command = core::connectCommand(entry, "-anna", QString::fromUtf8(Password));
    QStringList reported;
    QCOMPARE(system.launch(command, nullptr, [&](const QString& failure) { reported << failure; }), QString());

    // The script writes pid last, after its input has reached end of file, so a pid with content
    // means args and input are complete. Existence alone is not enough: the shell creates the file
    // before it writes to it.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath("pid")) && !readAll(dir.filePath("pid")).isEmpty(), 10000);
    const QByteArray pid = readAll(dir.filePath("pid")).trimmed();
    QCOMPARE(readAll(dir.filePath("input")), Password);
    QCOMPARE(readAll(dir.filePath("args")), "connect\n--\n" + entry.toUtf8() + "\n-anna\n");

    // While it runs, no process shows the password in its command line or environment.
    int looked = 0;
    for (const QString& proc : QDir("/proc").entryList(QDir::Dirs)) {
        // Names that are not numbers, such as "self", convert to 0 and are skipped.
        if (proc.toInt() <= 0)
            continue;
        for (const char* what : {"cmdline", "environ"}) {
            const QByteArray text = readAll("/proc/" + proc + '/' + what);
            QVERIFY2(!text.contains(Password), qPrintable("/proc/" + proc + '/' + what));
        }
        ++looked;
    }
    // Guards against an empty pass: at least this program and the held dialer must have been
    // looked at.
    QVERIFY(looked > 1);
    // Not a child of this program: it is not waited for, and not killed or left behind as a zombie of ours.
    const QByteArray status = readAll("/proc/" + pid + "/status");
    // For "PPid:\t812\nTracerPid:\t0", skipping the 5 characters of the label, trimming and taking
    // the first line leaves 812.
    const qsizetype at = status.indexOf("PPid:");
    QVERIFY(at >= 0);
    QVERIFY(status.mid(at + 5).trimmed().split('\n').value(0).toLongLong() != ::getpid());

    // Nothing is heard before it ends; then its one line, read without blocking this thread.
    QTest::qWait(200);
    QCOMPARE(reported, QStringList());
    // Written before the release file appears, since the dialer reads its result just once, right
    // after being released.
    writeProgram(dir.filePath("result"), "error: the login or password was refused\n", QFile::ReadOwner);
    QFile release(dir.filePath("release"));
    QVERIFY(release.open(QIODevice::WriteOnly));
    release.close();
    QTRY_COMPARE_WITH_TIMEOUT(reported, QStringList{"the login or password was refused"}, 10000);
    // A process that has ended but is not yet reaped keeps its /proc entry with an empty cmdline,
    // so either state counts as ended.
    QTRY_VERIFY_WITH_TIMEOUT(
        !QFile::exists("/proc/" + pid + "/cmdline") || readAll("/proc/" + pid + "/cmdline").isEmpty(), 10000);
}

void TestLauncher::resultLine_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QString>("failure");
    QTest::newRow("ok") << QByteArray("ok\n") << QString();
    QTest::newRow("failure") << QByteArray("error: there is no connection named \"x\"\n")
                             << "there is no connection named \"x\"";
    QTest::newRow("no line: killed, or not a dialer") << QByteArray() << "the dialer ended without a result";
    QTest::newRow("something else") << QByteArray("Segmentation fault\n") << "the dialer ended without a result";
    // A reason that begins with U+FEFF (a name quoted from a paste) is still a reason, and a failure.
    QTest::newRow("a reason of U+FEFF alone") << QByteArray("error: \xEF\xBB\xBF\n") << QString(QChar(0xFEFF));
    // EF BB BF is U+FEFF in UTF-8, which a decoder may drop as a byte order mark at the start of
    // its input. For the reason of U+FEFF alone, that would leave an empty text, which means
    // success.
    QTest::newRow("a reason that begins with U+FEFF")
        << QByteArray("error: \xEF\xBB\xBF\"Work\" is busy\n") << QChar(0xFEFF) + QStringLiteral("\"Work\" is busy");
}

void TestLauncher::resultLine()
{
    QFETCH(QByteArray, output);
    QFETCH(QString, failure);

    QTemporaryDir dir;
    writeProgram(dir.filePath("output"), output, QFile::ReadOwner);
    // The script prints a file instead of holding the text itself, so quotes and raw bytes in a
    // row need no shell escaping.
    writeProgram(dir.filePath("nolvar-dial"), "#!/bin/sh\ncat \"$(dirname \"$0\")/output\"\n",
                 QFile::ReadOwner | QFile::ExeOwner);
    os::nix::LinuxSystem system([] { return QDBusConnection(QString()); }, {}, QProcessEnvironment::systemEnvironment(),
                                dir.path());
    QStringList reported;
    QCOMPARE(system.launch(core::disconnectCommand(), nullptr, [&](const QString& f) { reported << f; }), QString());
    QTRY_COMPARE_WITH_TIMEOUT(reported, QStringList{failure}, 10000);
    // The comparison above stops at the first match; this wait gives a wrongly repeated report
    // time to arrive.
    QTest::qWait(100);
    QCOMPARE(reported.size(), 1);
}

void TestLauncher::cannotStart_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << false << "No such file or directory";
    QTest::newRow("not executable") << true << "Permission denied";
}

// A failed start is told through the return value alone, with the program's path and the system's
// reason; the callback stays silent, so a caller does not hear of one failure twice.
void TestLauncher::cannotStart()
{
    QFETCH(bool, present);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    if (present)
        writeProgram(dir.filePath("nolvar-dial"), RecordingDialer, QFile::ReadOwner | QFile::WriteOwner);
    os::nix::LinuxSystem system([] { return QDBusConnection(QString()); }, {}, QProcessEnvironment::systemEnvironment(),
                                dir.path());
    bool reported = false;
    const QString failure = system.launch(core::disconnectCommand(), nullptr, [&](const QString&) { reported = true; });
    QVERIFY2(failure.contains(dir.filePath("nolvar-dial")) && failure.contains(reason), qPrintable(failure));
    // The script writes args first, so its absence shows that no line of it ran.
    QVERIFY(!QFile::exists(dir.filePath("args")));
    QTest::qWait(100);
    QVERIFY(!reported);
}

void TestLauncher::helperFolder_data()
{
    QTest::addColumn<bool>("besideProgram");
    QTest::addColumn<QString>("expected");
    QTest::newRow("build tree: beside the program") << true << "usr/bin/nolvar-dial";
    QTest::newRow("installed: the private helper folder") << false << "usr/libexec/nolvar/nolvar-dial";
}

// The libexec folder is never created here, yet its path is expected: without a helper beside the
// program, the answer is the installed path, whether or not anything is there.
void TestLauncher::helperFolder()
{
    QFETCH(bool, besideProgram);
    QFETCH(QString, expected);

    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath("usr/bin"));
    if (besideProgram)
        writeProgram(root.filePath("usr/bin/nolvar-dial"), RecordingDialer, QFile::ReadOwner | QFile::ExeOwner);
    QCOMPARE(os::nix::helperProgram("nolvar-dial", root.filePath("usr/bin")), root.filePath(expected));
}

// No display is needed, as launch() gets a null owner window, but the core application still
// supplies the event loop that the waits run.
QTEST_GUILESS_MAIN(TestLauncher)
#include "tst_launcher.moc"
