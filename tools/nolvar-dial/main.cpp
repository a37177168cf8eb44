// nolvar-dial: the dialer that Nolvar starts on Linux.
//
//   nolvar-dial connect [--] ENTRY [USER]   password on standard input
//   nolvar-dial disconnect
//
// connect brings up the NetworkManager profile named ENTRY, with USER as its login for this activation only and
// the password handed to NetworkManager by a secret agent of its own, once; disconnect hangs up every dialled
// connection (VPN, PPPoE, mobile broadband, Bluetooth dial-up, ADSL) and never a local link. The outcome is one
// line on standard output ("ok", or "error: REASON") for the program that started it, and on failure the
// reason on standard error and in the system log too. Exit 0 on success.

#include "Connect.h"
#include "HangUp.h"
#include "NetworkManagerBus.h"
#include "Result.h"
#include "system/linux/DialerResult.h"

#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <syslog.h>

namespace {

int usage()
{
    return dial::finish(dial::Usage,
                        QStringLiteral("usage: nolvar-dial connect [--] ENTRY [USER] (password on standard input) "
                                       "| nolvar-dial disconnect"));
}

} // namespace

int main(int argc, char** argv)
{
    // The reader of the result may be gone; the dialer still finishes its work.
    std::signal(SIGPIPE, SIG_IGN);
    // The arguments are read here, never by Qt, each as it stands: a leading U+FEFF is part of a name, not a mark of
    // the encoding to drop.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << os::nix::decodeExactly(QStringConverter::System, QByteArray(argv[i]));
    int qtArgc = 1;
    QCoreApplication app(qtArgc, argv);
    openlog("nolvar-dial", LOG_PID, LOG_USER);
    dial::registerTypes();

    const QString command = args.value(0);
    if (command == "disconnect" && args.size() == 1)
        return dial::hangUp();
    if (command != "connect")
        return usage();
    QStringList operands = args.mid(1);
    if (operands.value(0) == "--")
        operands.removeFirst();
    if (operands.isEmpty() || operands.size() > 2)
        return usage();
    return dial::connectEntry(operands.value(0), operands.value(1));
}
