#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace core {

enum class Platform { Linux, Windows };

/** The platform this program is built for, which the build names (core/CMakeLists.txt). */
constexpr Platform NativePlatform = Platform::NOLVAR_NATIVE_PLATFORM;

/** The longest entry name, login and password Windows' RAS takes (RAS_MaxEntryName, UNLEN, PWLEN), in UTF-16 units. */
constexpr qsizetype RasMaxEntryName = 256;
constexpr qsizetype RasMaxUserName = 256;
constexpr qsizetype RasMaxPassword = 256;

/**
 * A dial or a hang-up. On Linux a run of the project's dialer: the program and its arguments, one entry each,
 * never joined for a shell. On Windows the system dials itself (RAS): no program, the entry and the login in
 * `arguments`. The password is never an argument: it is `standardInput` on both.
 */
struct DialCommand {
    enum class Action { Connect, HangUp };

    Action action = Action::Connect;
    QString program;
    QStringList arguments;
    QByteArray standardInput;
    /** Set when the fields cannot be handed to the dialer; nothing is to be started then. */
    QString refusal;

    friend bool operator==(const DialCommand&, const DialCommand&) = default;
};

/** The project's dialer on Linux, installed beside the program. */
inline const QString LinuxDialer = QStringLiteral("nolvar-dial");

/** Dials the connection named `entry` with `user` and `password`, exactly as typed. */
DialCommand connectCommand(const QString& entry, const QString& user, const QString& password,
                           Platform platform = NativePlatform);

/** Hangs up the dialled connections. */
DialCommand disconnectCommand(Platform platform = NativePlatform);

/**
 * What to tell the user when the dialer reports a failure: of dialling `entry`, or of hanging up when there is
 * no entry.
 */
QString dialFailureMessage(const std::optional<QString>& entry, const QString& reason);

} // namespace core
