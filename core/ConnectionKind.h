#pragma once

#include <QString>
#include <QStringList>

namespace core {

/** Bits of the connection flags that the connection kind is read from. */
enum ConnectionFlag : quint32 {
    ConnectionModem = 0x01,
    ConnectionLan = 0x02,
    ConnectionProxy = 0x04,
    ConnectionModemBusy = 0x08,
};

/** The text of the highest of the four known bits that is set; empty when none is. */
QString ConnectionKindText(quint32 flags);

/** What the connection label shows: the kind when the state query reported a connection, else "No Connection". */
QString ConnectionLabelText(bool connected, const QString& kind);

/** What the address label shows: every address followed by CR LF, so each stands on a line of its own. */
QString AddressLabelText(const QStringList& addresses);

} // namespace core
