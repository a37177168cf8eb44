#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace os::nix {

/**
 * Starts `program` with `arguments` as its own process, neither waited for nor ended with this one, with
 * `input` as all of its standard input (then end of file). An empty string when it started, otherwise why not.
 * Once started, its standard output goes to a pipe that this thread's event loop reads without blocking;
 * `output` gets all it wrote once it closes its output (by ending). Should this process end first, the program
 * keeps running with a closed pipe.
 */
QString startDetached(const QString& program, const QStringList& arguments, const QByteArray& input,
                      std::function<void(const QByteArray& output)> output);

} // namespace os::nix
