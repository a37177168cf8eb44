#pragma once

#include "system/System.h"

#include <QDBusConnection>

namespace os::nix {

struct ShutdownRequest {
    QString computer;
    QString message;
    quint16 seconds = 0;
    bool force = false;
    bool reboot = false;
};

/**
 * The shutdown request through systemd-logind, in steps: reaching logind stands for opening the process token,
 * asking CanPowerOff (CanReboot) for looking up the privilege, and its answer for adjusting it; where that answer is
 * "challenge", polkit is asked first (CheckAuthorization, the user may type a password), so that the notice's
 * moment is worked out once the password is given; then the wall message and ScheduleShutdown. True when logind
 * accepted the schedule.
 */
bool timedShutDown(const QDBusConnection& bus, const ShutdownRequest& request, const ReportFailure& report);

/**
 * CancelScheduledShutdown, allowing logind to ask for a password where its policy says so. An empty string when
 * nothing is scheduled any more, otherwise why logind did not cancel.
 */
QString cancelShutDown(const QDBusConnection& bus);

/**
 * Whether logind's ScheduledShutdown names a shutdown; std::nullopt when logind cannot be asked, or when it names a
 * sleep instead (logind's record of a sleep takes the place of a scheduled shutdown, which it drops).
 */
std::optional<bool> shutDownScheduled(const QDBusConnection& bus);

/** When the shutdown that logind's ScheduledShutdown names happens; std::nullopt when none or logind cannot tell. */
std::optional<QDateTime> scheduledShutdownMoment(const QDBusConnection& bus);

} // namespace os::nix
