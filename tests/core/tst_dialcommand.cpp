#include "core/DialCommand.h"

#include <QTest>

using core::DialCommand;
using core::Platform;

namespace {

// Splits parameters the way CommandLineToArgvW does after the program name: blanks and tabs separate arguments
// outside quotes; 2n backslashes before a quote give n and the quote opens or closes a quoted part, 2n+1 give n
// and a literal quote; other backslashes are literal; "" inside a quoted part is a literal quote.
QStringList splitWindowsParameters(const QString& parameters)
{
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < parameters.size();) {
        const QChar c = parameters[i];
        if (!quoted && (c == u' ' || c == u'\t')) {
            if (inArgument)
                arguments << current;
            current.clear();
            inArgument = false;
            ++i;
            continue;
        }
        inArgument = true;
        if (c == u'\\') {
            qsizetype n = 0;
            while (i < parameters.size() && parameters[i] == u'\\') {
                ++n;
                ++i;
            }
            if (i < parameters.size() && parameters[i] == u'"') {
                current += QString(n / 2, u'\\');
                if (n % 2 == 1) {
                    current += u'"';
                    ++i;
                }
            } else {
                current += QString(n, u'\\');
            }
            continue;
        }
        if (c == u'"') {
            if (quoted && i + 1 < parameters.size() && parameters[i + 1] == u'"') {
                current += u'"';
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            continue;
        }
        current += c;
        ++i;
    }
    if (inArgument)
        arguments << current;
    return arguments;
}

} // namespace

class TestDialCommand : public QObject {
    Q_OBJECT
private slots:
    void connectCommands_data();
    void connectCommands();
    void disconnectCommands();
    void windowsQuoting_data();
    void windowsQuoting();
    void windowsRefusesSwitches_data();
    void windowsRefusesSwitches();
};

void TestDialCommand::connectCommands_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("windowsParameters");

    QTest::newRow("Home, anna, no password") << "Home"
                                             << "anna"
                                             << ""
                                             << R"(Home anna "")";
    QTest::newRow("all fields empty") << ""
                                      << ""
                                      << ""
                                      << R"("" "" "")";
    QTest::newRow("name with blanks") << "My ISP dial up"
                                      << "anna"
                                      << "pw"
                                      << R"("My ISP dial up" anna pw)";
    QTest::newRow("quotes and backslashes") << R"(say "hi")"
                                            << R"(DOMAIN\anna)"
                                            << R"(a\"b\\)"
                                            << R"("say \"hi\"" DOMAIN\anna "a\\\"b\\\\")";
    QTest::newRow("trailing backslash with a blank") << R"(C:\dial up\)"
                                                     << "anna"
                                                     << "x y"
                                                     << R"("C:\dial up\\" anna "x y")";
    QTest::newRow("leading dash") << "-a"
                                  << "--show-secrets"
                                  << "-p"
                                  << "-a --show-secrets -p";
    QTest::newRow("shell characters") << "$(reboot); rm -rf ~ | &"
                                      << "`id`"
                                      << "%PATH% ^&"
                                      << R"("$(reboot); rm -rf ~ | &" `id` "%PATH% ^&")";
    QTest::newRow("accents and tabs") << "Casa\tmia"
                                      << "Jürgen"
                                      << "pässwörd"
                                      << "\"Casa\tmia\" Jürgen pässwörd";
}

void TestDialCommand::connectCommands()
{
    QFETCH(QString, entry);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, windowsParameters);

    const DialCommand onLinux = core::connectCommand(entry, user, password, Platform::Linux);
    QCOMPARE(onLinux.program, "nolvar-dial");
    QCOMPARE(onLinux.arguments, (QStringList{"connect", "--", entry, user}));
    QCOMPARE(onLinux.standardInput, password.toUtf8());
    QVERIFY(onLinux.refusal.isEmpty());
    for (const QString& argument : onLinux.arguments)
        QVERIFY2(password.isEmpty() || !argument.contains(password), "the password is on the command line");

    const DialCommand onWindows = core::connectCommand(entry, user, password, Platform::Windows);
    QCOMPARE(onWindows.verb, "open");
    QCOMPARE(onWindows.program, "rasdial.exe");
    QCOMPARE(onWindows.workingDirectory, "C:");
    QCOMPARE(onWindows.showCommand, 7);
    QCOMPARE(onWindows.parameters, windowsParameters);
    QCOMPARE(splitWindowsParameters(onWindows.parameters), (QStringList{entry, user, password}));
    QVERIFY(onWindows.standardInput.isEmpty());
}

void TestDialCommand::disconnectCommands()
{
    const DialCommand onLinux = core::disconnectCommand(Platform::Linux);
    QCOMPARE(onLinux.program, "nolvar-dial");
    QCOMPARE(onLinux.arguments, QStringList{"disconnect"});
    QVERIFY(onLinux.standardInput.isEmpty());

    const DialCommand onWindows = core::disconnectCommand(Platform::Windows);
    QCOMPARE(onWindows.verb, "open");
    QCOMPARE(onWindows.program, "rasdial.exe");
    QCOMPARE(onWindows.parameters, "/DISCONNECT");
    QCOMPARE(onWindows.workingDirectory, "C:");
    QCOMPARE(onWindows.showCommand, 7);
}

void TestDialCommand::windowsQuoting_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("quoted");

    QTest::newRow("plain") << "Home"
                           << "Home";
    QTest::newRow("empty") << ""
                           << R"("")";
    QTest::newRow("blank") << "a b"
                           << R"("a b")";
    QTest::newRow("backslashes alone stay") << R"(a\\b\)"
                                            << R"(a\\b\)";
    QTest::newRow("quote") << R"(a"b)"
                           << R"("a\"b")";
    QTest::newRow("backslash before quote") << R"(a\"b)"
                                            << R"("a\\\"b")";
    QTest::newRow("backslashes before the closing quote") << R"(a b\\)"
                                                          << R"("a b\\\\")";
    QTest::newRow("only a quote") << R"(")"
                                  << R"("\"")";
}

void TestDialCommand::windowsQuoting()
{
    QFETCH(QString, argument);
    QFETCH(QString, quoted);
    QCOMPARE(core::quoteWindowsArgument(argument), quoted);
    QCOMPARE(splitWindowsParameters(quoted), QStringList{argument});
    // Next to other arguments it still reads back as one.
    QCOMPARE(splitWindowsParameters(core::windowsParameters({"x", argument, "y"})), (QStringList{"x", argument, "y"}));
}

void TestDialCommand::windowsRefusesSwitches_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");

    QTest::newRow("entry /DISCONNECT") << "/DISCONNECT"
                                       << "anna"
                                       << "pw";
    QTest::newRow("user is a switch") << "Home"
                                      << "/PHONE:0123"
                                      << "pw";
    QTest::newRow("password is a switch") << "Home"
                                          << "anna"
                                          << "/x";
    QTest::newRow("password asks for a prompt") << "Home"
                                                << "anna"
                                                << "*";
}

void TestDialCommand::windowsRefusesSwitches()
{
    QFETCH(QString, entry);
    QFETCH(QString, user);
    QFETCH(QString, password);

    const DialCommand onWindows = core::connectCommand(entry, user, password, Platform::Windows);
    QVERIFY(!onWindows.refusal.isEmpty());
    QVERIFY(onWindows.program.isEmpty());
    // On Linux the same fields are plain arguments after "--".
    const DialCommand onLinux = core::connectCommand(entry, user, password, Platform::Linux);
    QVERIFY(onLinux.refusal.isEmpty());
    QCOMPARE(onLinux.arguments.mid(1), (QStringList{"--", entry, user}));
}

QTEST_APPLESS_MAIN(TestDialCommand)
#include "tst_dialcommand.moc"
