#include "Addresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>

namespace os::nix {

namespace {

// libc's own interface list and resolver, rather than Qt Network: the program needs nothing else of that module,
// and loading it (with its proxy and Kerberos libraries) costs every start.
void appendIPv4(QStringList& out, const sockaddr* address)
{
    if (!address || address->sa_family != AF_INET)
        return;
    char text[INET_ADDRSTRLEN];
    const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(address);
    if (inet_ntop(AF_INET, &ipv4->sin_addr, text, sizeof text))
        out.append(QString::fromLatin1(text));
}

QStringList interfaceAddresses()
{
    QStringList addresses;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return addresses;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK) || !entry->ifa_addr)
            continue;
        // A loopback address given to an ordinary link says nothing about this machine either.
        if (entry->ifa_addr->sa_family == AF_INET &&
            (ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr) >> 24) == 127)
            continue;
        appendIPv4(addresses, entry->ifa_addr);
    }
    freeifaddrs(list);
    return addresses;
}

QStringList resolverAddresses()
{
    QStringList addresses;
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return addresses;
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM; // one entry per address, not one per socket type
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0)
        return addresses;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next)
        appendIPv4(addresses, entry->ai_addr);
    freeaddrinfo(found);
    return addresses;
}

} // namespace

QStringList localIPv4Addresses()
{
    // On Linux the host name usually resolves to a loopback alias only (Debian's 127.0.1.1), so the
    // interfaces stand in for the resolver; the resolver is the fallback for machines that list none.
    const QStringList addresses = interfaceAddresses();
    return addresses.isEmpty() ? resolverAddresses() : addresses;
}

} // namespace os::nix
