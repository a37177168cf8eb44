/*
 * Turns the reason number of a failed activation into the words that Activation ends with.
 */
#include "Reasons.h"

namespace dial {

QString reasonText(uint reason)
{
    // NMActiveConnectionStateReason
    switch (reason) {
    case 2:
        return QStringLiteral("it was disconnected");
    case 3:
        return QStringLiteral("its device was disconnected");
    case 4:
        return QStringLiteral("the VPN service stopped");
    case 5:
        return QStringLiteral("its IP configuration was not valid");
    case 6:
        return QStringLiteral("connecting timed out");
    case 7:
        return QStringLiteral("the VPN service did not start in time");
    case 8:
        return QStringLiteral("the VPN service could not start");
    case 9:
        return QStringLiteral("no password was given");
    // Activation also passes this value itself once it knows the login was refused, whatever
    // number NetworkManager sent.
    case LoginFailed:
        return QStringLiteral("the login or password was refused");
    case 11:
        return QStringLiteral("the connection was removed");
    case 12:
        return QStringLiteral("a connection it depends on failed");
    case 13:
    case 14:
        return QStringLiteral("its device is not available");
    default:
        // Numbers without a case, 0 and 1 among them, keep their value in the text: 1 gives
        // "NetworkManager gave no reason (1)".
        return QStringLiteral("NetworkManager gave no reason (%1)").arg(reason);
    }
}

} // namespace dial
