// nolvar-dial connect: the profile named by the user brought up with the typed login and password.
#pragma once

#include <QString>

namespace dial {

/**
 * Brings up the profile named exactly `entry`, with `user` as its login for this activation only and the password
 * read from standard input; returns the exit code once it is up or has failed.
 */
int connectEntry(const QString& entry, const QString& user);

} // namespace dial
