/*
 * Turns what NetworkManager or the kernel reports about links into connection bits. The functions
 * keep no state and do no I/O: callers pass in the states, the text or the environment. Without
 * NetworkManager, LinuxSystem gives the route table to defaultRouteInterface, then the interface
 * found and its ARP type to interfaceFlags. On either path it adds the proxy bit only where a
 * connection was found.
 */
#include "LinkState.h"

#include "core/ConnectionKind.h"

#include <QRegularExpression>

#include <array>

namespace os::nix {

namespace {

// NMActiveConnectionState
constexpr quint32 ActiveActivating = 1;
constexpr quint32 ActiveActivated = 2;

// NMState
constexpr quint32 ConnectedSite = 60;
constexpr quint32 ConnectedGlobal = 70;

// Links that run over a modem or a point-to-point protocol: they stand for the modem bit.
constexpr std::array<const char*, 5> ModemTypes{"pppoe", "gsm", "cdma", "bluetooth", "adsl"};

// Layers over another link, which itself counts; they add no bit of their own.
constexpr std::array<const char*, 5> OverlayTypes{"vpn", "wireguard", "ip-tunnel", "tun", "loopback"};

template <std::size_t N> bool contains(const std::array<const char*, N>& list, const QString& value)
{
    for (const char* entry : list) {
        if (value == QLatin1String(entry))
            return true;
    }
    return false;
}

// ARPHRD_PPP from <linux/if_arp.h>.
constexpr int ArpPpp = 512;

// /proc/net/route flags: RTF_UP.
constexpr unsigned RouteUp = 0x1;

} // namespace

bool isConnectedState(quint32 nmState)
{
    // Exact values, not a range: NetworkManager's CONNECTED_LOCAL, 50, means no default route and
    // must not count.
    return nmState == ConnectedSite || nmState == ConnectedGlobal;
}

quint32 activeConnectionFlags(const QList<ActiveConnection>& connections)
{
    quint32 flags = 0;
    for (const ActiveConnection& c : connections) {
        const bool modem = contains(ModemTypes, c.type);
        // An activating modem sets only the busy bit, as the state check below then skips it. An
        // active pppoe over an active 802-3-ethernet gives modem and LAN together.
        if (modem && c.state == ActiveActivating)
            flags |= core::ConnectionModemBusy;
        if (c.state != ActiveActivated)
            continue;
        if (modem)
            flags |= core::ConnectionModem;
        else if (!contains(OverlayTypes, c.type))
            flags |= core::ConnectionLan;
    }
    return flags;
}

QString defaultRouteInterface(const QString& routeTable)
{
    QString best;
    qulonglong bestMetric = ~0ULL;
    const QStringList lines = routeTable.split(u'\n', Qt::SkipEmptyParts);
    // The first line names the columns: Iface Destination Gateway Flags RefCnt Use Metric Mask …
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (f.size() < 8)
            continue;
        bool ok = false;
        const unsigned routeFlags = f[3].toUInt(&ok, 16);
        if (!ok || !(routeFlags & RouteUp) || f[1].toUInt(nullptr, 16) != 0 || f[7].toUInt(nullptr, 16) != 0)
            continue;
        const qulonglong metric = f[6].toULongLong();
        // Of metrics 600 and 100 the route with 100 wins; on a tie the earlier line stays, as the
        // comparison is strict.
        if (best.isEmpty() || metric < bestMetric) {
            best = f[0];
            bestMetric = metric;
        }
    }
    return best;
}

quint32 interfaceFlags(std::optional<int> arpType, const QString& name)
{
    // A known type decides alone, so a ppp0 of type 1 counts as LAN; the name matters only when no
    // type was read.
    const bool ppp = arpType ? *arpType == ArpPpp : name.startsWith(QLatin1String("ppp"));
    return ppp ? core::ConnectionModem : core::ConnectionLan;
}

bool proxyInEnvironment(const QProcessEnvironment& environment)
{
    for (const char* name : {"http_proxy", "https_proxy", "all_proxy"}) {
        const QString lower = QString::fromLatin1(name);
        // A variable holding only blanks counts as unset. Both spellings are tried because
        // environment names are case-sensitive on Linux.
        if (!environment.value(lower).trimmed().isEmpty() || !environment.value(lower.toUpper()).trimmed().isEmpty())
            return true;
    }
    return false;
}

} // namespace os::nix
