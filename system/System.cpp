/*
 * Turns the platform's connection flags into text, clearing strKind first so that failure leaves
 * it empty.
 */
#include "System.h"

#include "core/ConnectionKind.h"

namespace os {

bool System::GetConnectionKind(QString& strKind)
{
    strKind.clear();
    const std::optional<quint32> flags = connectedState();
    if (!flags)
        return false;
    strKind = core::ConnectionKindText(*flags);
    return true;
}

} // namespace os
