// Prints getIPs, one address a line, for the two-adapter test that runs it in a network namespace.
#include "system/linux/Addresses.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    for (const QString& address : os::nix::localIPv4Addresses())
        out << address << '\n';
    return 0;
}
