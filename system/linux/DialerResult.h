#pragma once

#include <QByteArray>
#include <QString>

// What nolvar-dial tells the program that started it: one line on its standard output.
namespace os::nix {

/** "ok" when `failure` is empty, else "error: " and the failure, on one line. */
inline QByteArray dialerResultLine(const QString& failure)
{
    if (failure.isEmpty())
        return QByteArrayLiteral("ok\n");
    QString text = failure;
    text.replace(u'\n', u' ');
    return "error: " + text.toUtf8() + '\n';
}

/**
 * The failure the dialer's output reports: empty for "ok"; the reason after "error: "; a reason of its own for
 * output that holds no result line (the dialer ended without one).
 */
inline QString dialerFailure(const QByteArray& output)
{
    const QByteArray line = output.left(output.indexOf('\n'));
    if (line == "ok")
        return {};
    if (line.startsWith("error: ") && line.size() > 7)
        return QString::fromUtf8(line.mid(7));
    return QStringLiteral("the dialer ended without a result");
}

} // namespace os::nix
