#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace core {

enum class Platform { Linux, Windows };

#ifdef Q_OS_WIN
constexpr Platform NativePlatform = Platform::Windows;
#else
constexpr Platform NativePlatform = Platform::Linux;
#endif

/** Show command for the dialer's window: minimised, not activated (Windows' SW_SHOWMINNOACTIVE). */
constexpr int ShowMinimisedNoActivate = 7;

/**
 * A dialer run: the program and its arguments, one entry each, never joined for a shell; what the program
 * reads on its standard input; and, for the Windows shell, the verb, working directory, show command and the
 * parameter text quoted for CommandLineToArgvW.
 */
struct DialCommand {
    QString verb;
    QString program;
    QStringList arguments;
    QString parameters;
    QString workingDirectory;
    int showCommand = ShowMinimisedNoActivate;
    QByteArray standardInput;
    /** Set when the fields cannot be handed to the dialer; nothing is to be started then. */
    QString refusal;

    friend bool operator==(const DialCommand&, const DialCommand&) = default;
};

/** The project's dialer on Linux, installed beside the program. */
inline const QString LinuxDialer = QStringLiteral("nolvar-dial");
inline const QString WindowsDialer = QStringLiteral("rasdial.exe");

/** Dials the connection named `entry` with `user` and `password`, exactly as typed. */
DialCommand connectCommand(const QString& entry, const QString& user, const QString& password,
                           Platform platform = NativePlatform);

/** Hangs up the Internet connection. */
DialCommand disconnectCommand(Platform platform = NativePlatform);

/**
 * What to tell the user when the dialer reports a failure: of dialling `entry`, or of hanging up when there is
 * no entry.
 */
QString dialFailureMessage(const std::optional<QString>& entry, const QString& reason);

/** One argument quoted so that CommandLineToArgvW (and the C runtime) read it back unchanged. */
QString quoteWindowsArgument(const QString& argument);

/** The arguments quoted and joined with blanks, for a Windows command line. */
QString windowsParameters(const QStringList& arguments);

} // namespace core
