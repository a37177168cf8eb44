#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace os::nix {

/**
 * Starts `program` with `arguments` as its own process, neither waited for nor ended with this one, with
 * `input` as all of its standard input (then end of file). An empty string when it started, otherwise why not.
 */
QString startDetached(const QString& program, const QStringList& arguments, const QByteArray& input,
                      const QString& workingDirectory = {});

} // namespace os::nix
