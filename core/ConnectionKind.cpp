#include "ConnectionKind.h"

#include <array>
#include <utility>

namespace core {

namespace {

// In rising order: a later bit that is set replaces the text of an earlier one.
constexpr std::array<std::pair<quint32, const char*>, 4> KindTexts{{
    {ConnectionModem, "Modem Connection"},
    {ConnectionLan, "LAN Connection"},
    {ConnectionProxy, "Proxy Connection"},
    {ConnectionModemBusy, "Modem Busy"},
}};

} // namespace

QString ConnectionKindText(quint32 flags)
{
    QString kind;
    for (const auto& [bit, text] : KindTexts) {
        if (flags & bit)
            kind = QString::fromLatin1(text);
    }
    return kind;
}

QString ConnectionLabelText(bool connected, const QString& kind)
{
    return connected ? kind : QStringLiteral("No Connection");
}

QString AddressLabelText(const QStringList& addresses)
{
    QString text;
    for (const QString& address : addresses)
        text += address + QStringLiteral("\r\n");
    return text;
}

} // namespace core
