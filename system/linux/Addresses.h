#pragma once

#include <QStringList>

namespace os::nix {

/**
 * IPv4 addresses of the interfaces that are up, loopback excluded, in the kernel's order; when there are none,
 * the resolver's IPv4 answer for the host name; empty when that fails too.
 */
QStringList localIPv4Addresses();

} // namespace os::nix
