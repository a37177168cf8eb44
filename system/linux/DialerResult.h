#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

// What nolvar-dial tells the program that started it: one line on its standard output.
namespace os::nix {

/**
 * `bytes` in `encoding`, every character kept: a leading U+FEFF too, which Qt's plain conversions drop as a mark of
 * the encoding. The program and its dialer read each other's text with it.
 */
inline QString decodeExactly(QStringConverter::Encoding encoding, const QByteArray& bytes)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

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
        return decodeExactly(QStringConverter::Utf8, line.mid(7));
    return QStringLiteral("the dialer ended without a result");
}

} // namespace os::nix
