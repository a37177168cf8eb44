/*
 * Drives the main window through its fields, buttons and schedule pickers, and checks which dialer
 * commands it starts and what it tells the user afterwards. The fake system records commands in
 * `launched` instead of running them, and the tests play the dialer's report with `dialerEnds`, so
 * starting a command and learning its outcome are two separate steps. Message texts land in
 * `Messages`, which has to exist before the action that may show one. Schedules run on the fake
 * clock: set the pickers, move the clock to the moment, then call the timer's handler.
 */
#include "Program.h"

#include "core/ConnectionKind.h"
#include "forms/Dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using testing::FakeSystem;
using testing::Messages;
using testing::Program;
using testing::Start;

namespace {

const QString Disconnected = QStringLiteral("you have now been disconnected from the internet");
// Serves as both the fake's launch failure and the expected message, so the window has to show
// this text word for word. A failure the dialer reports later is worded differently, with
// "Connecting ... failed:" or "Hanging up failed:" in front.
const QString CannotStart = QStringLiteral("Cannot start /opt/nolvar/nolvar-dial: execv: No such file or directory.");

void fill(TForm1& form, const QString& entry, const QString& user, const QString& password)
{
    form.edtEntry->setText(entry);
    form.edtUser->setText(user);
    form.edtPass->setText(password);
}

} // namespace

class TestDial : public QObject {
    Q_OBJECT
private slots:
    void buttonsHandOverTheFields_data();
    void buttonsHandOverTheFields();
    void pastedFieldsAreDialledAsTheyStand_data();
    void pastedFieldsAreDialledAsTheyStand();
    void scheduledConnectUsesTheFieldsWhenItFires();
    void launchFailureIsShown_data();
    void launchFailureIsShown();
    void disconnectScheduleReportsAFailureInsteadOfSuccess();
    void dialerOutcomeIsShown_data();
    void dialerOutcomeIsShown();
    void dialerOutlivesTheWindow();
};

void TestDial::buttonsHandOverTheFields_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");

    QTest::newRow("Home, anna, no password") << "Home"
                                             << "anna"
                                             << "";
    QTest::newRow("all empty") << ""
                               << ""
                               << "";
    // The user name looks like a command-line option, and the password begins and ends with a
    // blank and holds a backslash. Trimming, splitting at blanks or unescaping anywhere on the way
    // would change one of them.
    QTest::newRow("blanks, quotes, dashes") << "My \"ISP\" dial up"
                                            << "-a"
                                            << " s3cr et\\ ";
}

void TestDial::buttonsHandOverTheFields()
{
    QFETCH(QString, entry);
    QFETCH(QString, user);
    QFETCH(QString, password);

    Program p;
    TForm1& form = p.form;
    form.show();
    // The owner check below needs a native window: until there is one, windowHandle() is null, and
    // comparing against it would prove nothing.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    Messages messages;
    fill(form, entry, user, password);

    QTest::mouseClick(form.Button1, Qt::LeftButton);
    QTest::mouseClick(form.Button2, Qt::LeftButton);

    QCOMPARE(p.system.launched.size(), 2u);
    QCOMPARE(p.system.launched[0], core::connectCommand(entry, user, password));
    // Checked apart from the comparison above, whose expected side comes from the program's own
    // connectCommand. This line pins that the password goes to standard input, as UTF-8 with
    // nothing added.
    QCOMPARE(p.system.launched[0].standardInput, password.toUtf8());
    QCOMPARE(p.system.launched[1], core::disconnectCommand());
    QCOMPARE(p.system.launchOwners, std::vector<QWindow*>(2, form.windowHandle()));
    // Nothing waits for the dialer: no message, no refresh.
    QCOMPARE(messages.shown, QStringList());
    // The one query belongs to the window's start, not to the clicks. A refresh after a dialer's
    // report would make it 2.
    QCOMPARE(p.system.ipQueries, 1);
}

// What a paste leaves in the fields: dialled exactly as the fields hold it, or refused with a box that names the field,
// nothing started.
void TestDial::pastedFieldsAreDialledAsTheyStand_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("refused"); // the field named in the box, or empty

    // Made from a QChar because a "\0" in a plain string literal would end the text there and add
    // nothing to the field.
    const QString nul(QChar(u'\0'));
    const QString bom(QChar(0xFEFF));
    QTest::newRow("null in the name") << "Work" + nul + "Home"
                                      << "anna"
                                      << "pw"
                                      << "connection name";
    QTest::newRow("null in the login") << "Work"
                                       << "an" + nul + "na"
                                       << "pw"
                                       << "login";
    QTest::newRow("null in the password") << "Work"
                                          << "anna" << nul + "pw"
                                          << "password";
    // A high surrogate with no low one after it has no UTF-8 form. Encoding it could only put
    // another character in its place, so a different password would be sent; hence the refusal.
    QTest::newRow("half a surrogate pair in the password") << "Work"
                                                           << "anna"
                                                           << "pw" + QString(QChar(0xD83D)) << "password";
    QTest::newRow("leading U+FEFF in each") << bom + "Work" << bom + "anna" << bom + "pw"
                                            << "";
    // The line break is part of the password: all 7 bytes of "secret\n" are expected on standard
    // input.
    QTest::newRow("a password that ends in a line break") << "Work"
                                                          << "anna"
                                                          << "secret\n"
                                                          << "";
}

void TestDial::pastedFieldsAreDialledAsTheyStand()
{
    QFETCH(QString, entry);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, refused);

    Program p;
    TForm1& form = p.form;
    Messages messages;
    fill(form, entry, user, password);
    // Makes sure the line edits kept the odd characters. Had a field dropped the null or the line
    // break, the row would go on to test an ordinary text.
    QCOMPARE(form.edtEntry->text(), entry);
    QCOMPARE(form.edtUser->text(), user);
    QCOMPARE(form.edtPass->text(), password);

    form.Button1->click();
    if (!refused.isEmpty()) {
        QCOMPARE(p.system.launched.size(), 0u);
        QCOMPARE(messages.shown.size(), 1);
        // For "an\0na" as the user, the box has to begin with "The login holds ". The words
        // between this opening and the closing sentence are left free.
        QVERIFY2(messages.shown[0].startsWith("The " + refused + " holds "), qPrintable(messages.shown[0]));
        QVERIFY(messages.shown[0].endsWith("Nothing was dialled."));
        return;
    }
    QCOMPARE(messages.shown, QStringList());
    QCOMPARE(p.system.launched.size(), 1u);
    // The last two arguments are the connection name and the user, in that order. In the U+FEFF
    // row each still has 5 characters, the mark and the four letters after it, so a mark stripped
    // on the way would show here.
    QCOMPARE(p.system.launched[0].arguments.mid(p.system.launched[0].arguments.size() - 2), (QStringList{entry, user}));
    QCOMPARE(p.system.launched[0].standardInput, password.toUtf8());
}

// The fields are read when the schedule fires, not when it is set. The pickers are set to 14:06:07
// while the old values stand, the fields then change, and the tick at 14:06:07 has to dial with
// the new ones. Remembering the command at the time of the picker change would fail here.
void TestDial::scheduledConnectUsesTheFieldsWhenItFires()
{
    Program p;
    TForm1& form = p.form;
    fill(form, "Old ISP", "bob", "old");
    const QDateTime moment = Start.addSecs(60);
    form.DateTimePicker3->setTimePart(moment.time());
    form.DateTimePicker4->setDatePart(moment.date());

    fill(form, "New ISP", "anna", "new pw");
    p.clock.set(moment);
    form.Timer3Timer();

    QCOMPARE(p.system.launched.size(), 1u);
    QCOMPARE(p.system.launched[0], core::connectCommand("New ISP", "anna", "new pw"));
}

void TestDial::launchFailureIsShown_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("connect") << "Button1";
    QTest::newRow("disconnect") << "Button2";
}

void TestDial::launchFailureIsShown()
{
    QFETCH(QString, button);

    FakeSystem broken;
    broken.launchFailure = CannotStart;
    // Program takes its system by value, so the failure has to be in `broken` before this line.
    // Later changes must go to `p.system`, as the next test does when it clears the failure.
    Program p(broken);
    Messages messages;
    p.form.findChild<QPushButton*>(button)->click();
    QCOMPARE(messages.shown, QStringList{CannotStart});
}

void TestDial::disconnectScheduleReportsAFailureInsteadOfSuccess()
{
    FakeSystem broken;
    broken.launchFailure = CannotStart;
    Program p(broken);
    TForm1& form = p.form;
    const QDateTime moment = Start.addSecs(5);
    form.DateTimePicker1->setTimePart(moment.time());
    form.DateTimePicker2->setDatePart(moment.date());
    Messages messages;

    p.clock.set(moment);
    form.Timer1Timer();
    // The failed start takes the place of the success text, and with no hang-up to wait for there
    // is no refresh either.
    QCOMPARE(messages.shown, QStringList{CannotStart});
    QCOMPARE(p.system.ipQueries, 1);

    // Once the dialer can be started again, the next hang-up reports success when the dialer does.
    p.system.launchFailure.clear();
    // The moment 14:05:12 has been used up, so the schedule gets a new one a second later. The
    // date picker still holds the right day.
    form.DateTimePicker1->setTimePart(moment.addSecs(1).time());
    p.clock.set(moment.addSecs(1));
    form.Timer1Timer();
    // The second start worked, but that alone is no success: the list grows only once the dialer
    // reports.
    QCOMPARE(messages.shown, QStringList{CannotStart});
    p.system.dialerEnds(0);
    QCOMPARE(messages.shown, (QStringList{CannotStart, Disconnected}));
    QCOMPARE(p.system.ipQueries, 2);
}

void TestDial::dialerOutcomeIsShown_data()
{
    QTest::addColumn<QString>("action");  // a button, or "schedule" for the disconnect schedule
    QTest::addColumn<QString>("failure"); // what the dialer reports; empty: success
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("refreshed");

    QTest::newRow("connected") << "Button1" << QString() << QStringList() << true;
    QTest::newRow("login refused") << "Button1"
                                   << "the login or password was refused"
                                   << QStringList{"Connecting \"My VPN\" failed: the login or password was refused."}
                                   << false;
    // This reason brings its own period and the message must not end in two, while the reasons
    // without one, such as "nothing to hang up", get one added.
    QTest::newRow("NetworkManager's reason with its period")
        << "Button1"
        << "the VPN service stopped." << QStringList{"Connecting \"My VPN\" failed: the VPN service stopped."} << false;
    QTest::newRow("hung up") << "Button2" << QString() << QStringList() << true;
    QTest::newRow("nothing to hang up") << "Button2"
                                        << "nothing to hang up" << QStringList{"Hanging up failed: nothing to hang up."}
                                        << false;
    // Unlike the button, which hangs up without a word, the schedule announces its success, since
    // the user may not have been the one to act just then.
    QTest::newRow("schedule hung up") << "schedule" << QString() << QStringList{Disconnected} << true;
    QTest::newRow("schedule could not hang up")
        << "schedule"
        << "NetworkManager is not running" << QStringList{"Hanging up failed: NetworkManager is not running."} << false;
}

void TestDial::dialerOutcomeIsShown()
{
    QFETCH(QString, action);
    QFETCH(QString, failure);
    QFETCH(QStringList, shown);
    QFETCH(bool, refreshed);

    Program p;
    TForm1& form = p.form;
    fill(form, "My VPN", "anna maria", "s3cr et #1\\");
    Messages messages;
    if (action == "schedule") {
        const QDateTime moment = Start.addSecs(5);
        form.DateTimePicker1->setTimePart(moment.time());
        form.DateTimePicker2->setDatePart(moment.date());
        p.clock.set(moment);
        form.Timer1Timer();
    } else {
        form.findChild<QPushButton*>(action)->click();
    }
    // Nothing is said or refreshed before the dialer reports.
    QCOMPARE(messages.shown, QStringList());
    QCOMPARE(p.system.ipQueries, 1);

    // Changed behind the window's back, so Label4 can follow only if the window asks the system
    // again. After a failure it has to keep "No Connection" although the flags now say modem. The
    // hang-up rows use the same flag: it proves the re-read and is not meant as a likely state.
    p.system.flags = core::ConnectionModem;
    p.system.dialerEnds(0, failure);
    QCOMPARE(messages.shown, shown);
    QCOMPARE(p.system.ipQueries, refreshed ? 2 : 1);
    QCOMPARE(form.Label4->text(), refreshed ? "Modem Connection" : "No Connection");
}

// Built without Program, whose window lives as long as its system. Here the system and the clock
// are declared first and outlive the window, so the report arrives for a form already destroyed.
// Whatever the window left with the system for that report must not reach into the form.
void TestDial::dialerOutlivesTheWindow()
{
    FakeSystem system;
    testing::FakeClock clock(Start);
    auto form = std::make_unique<TForm1>(system, clock);
    form->Button1->click();
    form.reset();
    Messages messages;
    // The dialer reports after the window is gone: nothing to show it in, and nothing breaks.
    system.dialerEnds(0, QStringLiteral("the login or password was refused"));
    QCOMPARE(messages.shown, QStringList());
}

QTEST_MAIN(TestDial)
#include "tst_dial.moc"
