// What the dialer says when NetworkManager gives up on an activation, in its reason's words.
#pragma once

#include <QString>

namespace dial {

// NMActiveConnectionStateReason (and NMVpnConnectionStateReason, which shares its numbers) for a refused login.
constexpr uint LoginFailed = 10;

/** The reason NetworkManager gave, in words. */
QString reasonText(uint reason);

} // namespace dial
