#include "Addresses.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>

namespace os::nix {

namespace {

void appendIPv4(QStringList& out, const QHostAddress& address)
{
    if (address.protocol() == QAbstractSocket::IPv4Protocol)
        out.append(address.toString());
}

} // namespace

QStringList localIPv4Addresses()
{
    // On Linux the host name usually resolves to a loopback alias only (Debian's 127.0.1.1), so the
    // interfaces stand in for the resolver; the resolver is the fallback for machines that list none.
    QStringList addresses;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            if (!entry.ip().isLoopback())
                appendIPv4(addresses, entry.ip());
        }
    }
    if (!addresses.isEmpty())
        return addresses;

    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
    if (info.error() == QHostInfo::NoError) {
        for (const QHostAddress& address : info.addresses())
            appendIPv4(addresses, address);
    }
    return addresses;
}

} // namespace os::nix
