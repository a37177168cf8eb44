#include "DialCommand.h"

#include <utility>

namespace core {

namespace {

// Why `text`, the field the user calls `field`, cannot reach the dialer exactly as it stands, or nothing. A null
// character ends a program's argument and RAS's strings where it stands, and half of a surrogate pair has no UTF-8
// or RAS form: either would dial another name, login or password than the field holds.
QString unsendable(const QString& field, const QString& text)
{
    if (text.contains(QChar(u'\0')))
        return QStringLiteral("The %1 holds a null character, which cannot be dialled. Nothing was dialled.")
            .arg(field);
    if (!text.isValidUtf16())
        return QStringLiteral("The %1 holds a broken character (half of a UTF-16 surrogate pair), which cannot be "
                              "dialled. Nothing was dialled.")
            .arg(field);
    return {};
}

} // namespace

DialCommand connectCommand(const QString& entry, const QString& user, const QString& password, Platform platform)
{
    const std::pair<QString, const QString&> fields[] = {{QStringLiteral("connection name"), entry},
                                                         {QStringLiteral("login"), user},
                                                         {QStringLiteral("password"), password}};
    for (const auto& [field, text] : fields) {
        if (QString why = unsendable(field, text); !why.isEmpty()) {
            DialCommand refused;
            refused.refusal = why;
            return refused;
        }
    }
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
