#include "DialCommand.h"

namespace core {

namespace {

// rasdial.exe reads any argument that starts with "/" as one of its switches ("/DISCONNECT" hangs up) and takes
// no marker that would end them; a password of "*" makes it prompt on its hidden console.
bool readAsSwitch(const QString& field)
{
    return field.startsWith(u'/');
}

DialCommand windowsCommand(const QStringList& arguments)
{
    DialCommand command;
    command.verb = QStringLiteral("open");
    command.program = WindowsDialer;
    command.arguments = arguments;
    command.parameters = windowsParameters(arguments);
    command.workingDirectory = QStringLiteral("C:");
    return command;
}

} // namespace

DialCommand connectCommand(const QString& entry, const QString& user, const QString& password, Platform platform)
{
    if (platform == Platform::Windows) {
        if (readAsSwitch(entry) || readAsSwitch(user) || readAsSwitch(password) || password == u"*") {
            DialCommand refused;
            refused.refusal = QStringLiteral("The connection name, login and password cannot start with \"/\", "
                                             "and the password cannot be \"*\": the dialer would read them as "
                                             "options. Nothing was dialled.");
            return refused;
        }
        return windowsCommand({entry, user, password});
    }
    DialCommand command;
    command.program = LinuxDialer;
    // "--" ends the options: the entry and the user are taken as they are, even when they start with "-".
    command.arguments = {QStringLiteral("connect"), QStringLiteral("--"), entry, user};
    // The password travels through a pipe: a command line or an environment can be read by other users.
    command.standardInput = password.toUtf8();
    return command;
}

DialCommand disconnectCommand(Platform platform)
{
    if (platform == Platform::Windows)
        return windowsCommand({QStringLiteral("/DISCONNECT")});
    DialCommand command;
    command.program = LinuxDialer;
    command.arguments = {QStringLiteral("disconnect")};
    return command;
}

QString quoteWindowsArgument(const QString& argument)
{
    const bool plain = !argument.isEmpty() && !argument.contains(u' ') && !argument.contains(u'\t') &&
                       !argument.contains(u'\n') && !argument.contains(u'\v') && !argument.contains(u'"');
    if (plain)
        return argument;

    // Backslashes are literal unless they come before a quote; there each one is doubled, and one more escapes
    // the quote itself. The closing quote counts too.
    QString quoted(1, u'"');
    qsizetype backslashes = 0;
    for (const QChar c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        if (c == u'"') {
            quoted += QString(backslashes * 2 + 1, u'\\');
        } else {
            quoted += QString(backslashes, u'\\');
        }
        quoted += c;
        backslashes = 0;
    }
    quoted += QString(backslashes * 2, u'\\');
    quoted += u'"';
    return quoted;
}

QString windowsParameters(const QStringList& arguments)
{
    QStringList quoted;
    quoted.reserve(arguments.size());
    for (const QString& argument : arguments)
        quoted << quoteWindowsArgument(argument);
    return quoted.join(u' ');
}

QString dialFailureMessage(const std::optional<QString>& entry, const QString& reason)
{
    QString why = reason.trimmed();
    if (why.endsWith(u'.'))
        why.chop(1);
    if (entry)
        return QStringLiteral("Connecting \"%1\" failed: %2.").arg(*entry, why);
    return QStringLiteral("Hanging up failed: %1.").arg(why);
}

} // namespace core
