// What the dialer says when NetworkManager gives up on an activation.
#pragma once

#include <QString>

namespace dial {

// NMActiveConnectionStateReason (and NMVpnConnectionStateReason, which shares its numbers) for a refused login.
constexpr uint LoginFailed = 10;

inline const QString LoginRefusedText = QStringLiteral("the login or password was refused");
inline const QString StoppedWhileConnectingText =
    QStringLiteral("NetworkManager stopped while connecting: nothing was connected.");
inline const QString StoppedWhileHangingUpText = QStringLiteral("NetworkManager stopped while hanging up.");

/** The reason NetworkManager gave, in words. */
QString reasonText(uint reason);

} // namespace dial
