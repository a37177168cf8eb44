#include "core/DialCommand.h"

#include <QTest>

using core::DialCommand;
using core::Platform;

class TestDialCommand : public QObject {
    Q_OBJECT
private slots:
    void connectCommands_data();
    void connectCommands();
    void disconnectCommands();
    void windowsLimitsFieldLengths_data();
    void windowsLimitsFieldLengths();
    void failureMessages_data();
    void failureMessages();
    void pastedFields_data();
    void pastedFields();
};

void TestDialCommand::connectCommands_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");

    QTest::newRow("Home, anna, no password") << "Home"
                                             << "anna"
                                             << "";
    // Empty fields keep their places: Linux is still expected to get four arguments, the last two
    // empty, so that entry and user stay at fixed positions.
    QTest::newRow("all fields empty") << ""
                                      << ""
                                      << "";
    QTest::newRow("name with blanks") << " My ISP  dial up "
                                      << "anna maria"
                                      << " pw ";
    // Raw literals keep backslashes as written, so the password is six characters, three of them
    // backslashes, and must arrive neither quoted nor unescaped.
    QTest::newRow("quotes and backslashes") << R"(say "hi")"
                                            << R"(DOMAIN\anna)"
                                            << R"(a\"b\\)";
    // This is where the "--" expected on Linux matters: by the usual convention, words after it
    // are operands, so an entry named -a is not read as an option.
    QTest::newRow("leading dash and slash") << "-a"
                                            << "--show-secrets"
                                            << "-p";
    QTest::newRow("what rasdial.exe read as its own") << "/DISCONNECT"
                                                      << "/PHONE:0123"
                                                      << "*";
    QTest::newRow("shell characters") << "$(reboot); rm -rf ~ | &"
                                      << "`id`"
                                      << "%PATH% ^&";
    // Pins the encoding: the password's 10 UTF-16 units become 14 bytes of UTF-8, two each for ä
    // and ö and four for the emoji.
    QTest::newRow("accents, tabs, outside the BMP") << "Casa\tmia"
                                                    << "Jürgen"
                                                    << "pässwörd😀";
}

void TestDialCommand::connectCommands()
{
    QFETCH(QString, entry);
    QFETCH(QString, user);
    QFETCH(QString, password);

    const DialCommand onLinux = core::connectCommand(entry, user, password, Platform::Linux);
    QCOMPARE(onLinux.action, DialCommand::Action::Connect);
    QCOMPARE(onLinux.program, "nolvar-dial");
    // The extra parentheses are needed because braces do not shield commas from the preprocessor,
    // which would split the list into several macro arguments.
    QCOMPARE(onLinux.arguments, (QStringList{"connect", "--", entry, user}));
    QCOMPARE(onLinux.standardInput, password.toUtf8());
    QVERIFY(onLinux.refusal.isEmpty());

    // Windows dials through RAS: no program, every field exactly as typed, nothing refused any more.
    const DialCommand onWindows = core::connectCommand(entry, user, password, Platform::Windows);
    QCOMPARE(onWindows.action, DialCommand::Action::Connect);
    QVERIFY(onWindows.program.isEmpty());
    QCOMPARE(onWindows.arguments, (QStringList{entry, user}));
    QCOMPARE(QString::fromUtf8(onWindows.standardInput), password);
    QVERIFY(onWindows.refusal.isEmpty());

    for (const DialCommand& command : {onLinux, onWindows}) {
        // A blank password is let through because contains("") is true for any string. A new row
        // needs a password that is no part of its own entry or user, nor of "connect": the
        // password "con" would fail here although nothing leaked.
        for (const QString& argument : command.arguments)
            QVERIFY2(password.trimmed().isEmpty() || !argument.contains(password), "the password is an argument");
    }
}

void TestDialCommand::disconnectCommands()
{
    const DialCommand onLinux = core::disconnectCommand(Platform::Linux);
    QCOMPARE(onLinux.action, DialCommand::Action::HangUp);
    QCOMPARE(onLinux.program, "nolvar-dial");
    QCOMPARE(onLinux.arguments, QStringList{"disconnect"});
    QVERIFY(onLinux.standardInput.isEmpty());

    const DialCommand onWindows = core::disconnectCommand(Platform::Windows);
    QCOMPARE(onWindows.action, DialCommand::Action::HangUp);
    QVERIFY(onWindows.program.isEmpty());
    QVERIFY(onWindows.arguments.isEmpty());
}

void TestDialCommand::windowsLimitsFieldLengths_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("user");
    QTest::addColumn<int>("password");
    QTest::addColumn<bool>("refused");

    // 256 is the last length accepted. The rows below take one field at a time to 257 and leave
    // the others at 1, so a missing check on one field cannot hide behind another.
    QTest::newRow("each at its longest") << 256 << 256 << 256 << false;
    QTest::newRow("name too long") << 257 << 1 << 1 << true;
    QTest::newRow("login too long") << 1 << 257 << 1 << true;
    QTest::newRow("password too long") << 1 << 1 << 257 << true;
}

void TestDialCommand::windowsLimitsFieldLengths()
{
    QFETCH(int, entry);
    QFETCH(int, user);
    QFETCH(int, password);
    QFETCH(bool, refused);

    // Counted in UTF-16 units, as RAS's buffers are: a letter outside the BMP takes two.
    const auto text = [](int units) {
        // An odd length gets one x in front, the rest is pairs: 257 gives one x and 128 emoji,
        // which is 129 characters. Counting characters would wrongly accept that, and counting
        // UTF-8 bytes would refuse 256 units, which take 512 bytes.
        return QString(units % 2, u'x') + QStringLiteral("😀").repeated(units / 2);
    };
    const DialCommand onWindows = core::connectCommand(text(entry), text(user), text(password), Platform::Windows);
    QCOMPARE(!onWindows.refusal.isEmpty(), refused);
    if (refused) {
        QCOMPARE(onWindows.refusal, "The connection name, the login and the password can have at most 256 characters "
                                    "each. Nothing was dialled.");
        QVERIFY(onWindows.arguments.isEmpty());
        QVERIFY(onWindows.standardInput.isEmpty());
    }
    // Linux has no such limit.
    QVERIFY(core::connectCommand(text(entry), text(user), text(password), Platform::Linux).refusal.isEmpty());
}

void TestDialCommand::failureMessages_data()
{
    QTest::addColumn<bool>("dial");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("message");

    // The line end has to go before the closing stop is looked for; otherwise the reason would
    // seem to lack one and the message would end in two.
    QTest::newRow("dial, the system's sentence")
        << true << "The remote computer did not respond.\r\n"
        << "Connecting \"My VPN\" failed: The remote computer did not respond.";
    QTest::newRow("dial, a reason without a stop") << true << "error 12345"
                                                   << "Connecting \"My VPN\" failed: error 12345.";
    QTest::newRow("hang-up") << false << "nothing to hang up"
                             << "Hanging up failed: nothing to hang up.";
}

void TestDialCommand::failureMessages()
{
    QFETCH(bool, dial);
    QFETCH(QString, reason);
    QFETCH(QString, message);
    // The optional selects the wording: a name means dialling, nullopt means hanging up. Its type
    // is spelled out because a QString and std::nullopt have no common type for the conditional.
    QCOMPARE(core::dialFailureMessage(dial ? std::optional<QString>(QStringLiteral("My VPN")) : std::nullopt, reason),
             message);
}

// What a paste can put in a field: each is dialled exactly as the field holds it, or refused with the field named.
void TestDialCommand::pastedFields_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("refusal"); // empty: dialled as it stands

    const QString nul(QChar(u'\0'));
    const QString high(QChar(0xD83D)), low(QChar(0xDE00));
    const QString bom(QChar(0xFEFF));
    const QString nulRefusal = "The %1 holds a null character, which cannot be dialled. Nothing was dialled.";
    const QString halfRefusal = "The %1 holds a broken character (half of a UTF-16 surrogate pair), which cannot be "
                                "dialled. Nothing was dialled.";

    QTest::newRow("null in the name") << "Work" + nul + "Home"
                                      << "anna"
                                      << "pw" << nulRefusal.arg("connection name");
    QTest::newRow("null in the login") << "Work"
                                       << "anna" + nul + "x"
                                       << "pw" << nulRefusal.arg("login");
    QTest::newRow("null in the password") << "Work"
                                          << "anna"
                                          << "pw" + nul << nulRefusal.arg("password");
    QTest::newRow("null alone") << nul << ""
                                << "" << nulRefusal.arg("connection name");
    QTest::newRow("high half in the name") << "Work" + high << "anna"
                                           << "pw" << halfRefusal.arg("connection name");
    QTest::newRow("low half in the login") << "Work" << low + "anna"
                                           << "pw" << halfRefusal.arg("login");
    QTest::newRow("halves swapped in the password") << "Work"
                                                    << "anna" << low + high << halfRefusal.arg("password");
    QTest::newRow("a whole pair is a character") << "Work" + high + low << "anna" << high + low << "";
    QTest::newRow("leading U+FEFF in each") << bom + "Work" << bom + "anna" << bom + "pw"
                                            << "";
    QTest::newRow("line ends in the password") << "Work"
                                               << "anna"
                                               << "secret\n"
                                               << "";
    QTest::newRow("CR LF and a line break inside") << "Work\r\nHome"
                                                   << "an\nna"
                                                   << "se\r\ncret\r\n"
                                                   << "";
}

void TestDialCommand::pastedFields()
{
    QFETCH(QString, entry);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, refusal);

    for (const Platform platform : {Platform::Linux, Platform::Windows}) {
        const DialCommand command = core::connectCommand(entry, user, password, platform);
        QCOMPARE(command.refusal, refusal);
        if (!refusal.isEmpty()) {
            QVERIFY(command.program.isEmpty());
            QVERIFY(command.arguments.isEmpty());
            QVERIFY(command.standardInput.isEmpty());
            continue;
        }
        QCOMPARE(command.arguments.mid(command.arguments.size() - 2), (QStringList{entry, user}));
        QCOMPARE(command.standardInput, password.toUtf8());
    }
}

QTEST_APPLESS_MAIN(TestDialCommand)
#include "tst_dialcommand.moc"
