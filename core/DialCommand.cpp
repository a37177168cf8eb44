#include "DialCommand.h"

namespace core {

DialCommand connectCommand(const QString& entry, const QString& user, const QString& password, Platform platform)
{
    DialCommand command;
    // The password travels apart from the arguments: a command line or an environment can be read by other users.
    command.standardInput = password.toUtf8();
    if (platform == Platform::Windows) {
        // RAS takes the fields in buffers of fixed size; a longer field would be cut, and the wrong one dialled.
        if (entry.size() > RasMaxEntryName || user.size() > RasMaxUserName || password.size() > RasMaxPassword) {
            DialCommand refused;
            refused.refusal = QStringLiteral("The connection name, the login and the password can have at most "
                                             "%1 characters each. Nothing was dialled.")
                                  .arg(RasMaxEntryName);
            return refused;
        }
        command.arguments = {entry, user};
        return command;
    }
    command.program = LinuxDialer;
    // "--" ends the options: the entry and the user are taken as they are, even when they start with "-".
    command.arguments = {QStringLiteral("connect"), QStringLiteral("--"), entry, user};
    return command;
}

DialCommand disconnectCommand(Platform platform)
{
    DialCommand command;
    command.action = DialCommand::Action::HangUp;
    if (platform == Platform::Linux) {
        command.program = LinuxDialer;
        command.arguments = {QStringLiteral("disconnect")};
    }
    return command;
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
