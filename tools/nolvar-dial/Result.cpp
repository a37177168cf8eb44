#include "Result.h"

#include "system/linux/DialerResult.h"

#include <cstdio>
#include <syslog.h>

namespace dial {

int finish(Exit code, const QString& reason)
{
    const QByteArray line = os::nix::dialerResultLine(reason);
    // The program that started this one may have ended: its pipe's end is gone, and that is no failure here.
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
    if (code != Success) {
        const QByteArray text = reason.toUtf8();
        std::fprintf(stderr, "nolvar-dial: %s\n", text.constData());
        syslog(LOG_ERR, "%s", text.constData());
    }
    return code;
}

} // namespace dial
