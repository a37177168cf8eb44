// How the dialer ends: its exit codes and the one result line the program that started it reads.
#pragma once

#include <QString>

namespace dial {

enum Exit {
    Success = 0,
    Usage = 1,
    BadInput = 2,
    NoNetworkManager = 3,
    NoSuchConnection = 4,
    Ambiguous = 5,
    Refused = 6,
    LoginRefused = 7,
    NetworkManagerStopped = 8,
};

/**
 * Writes the result line ("ok" or "error: REASON") on standard output, and a failure on standard error and in
 * the system log too; returns `code`.
 */
int finish(Exit code, const QString& reason = {});

} // namespace dial
