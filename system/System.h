#pragma once

#include "core/DialCommand.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QWindow;

namespace os {

/** Shows a failure to the user and returns once it has been read. */
using ReportFailure = std::function<void(const QString& message)>;

/** Hears how a started dialer ended: an empty string when it succeeded, otherwise why not, in its words. */
using DialFinished = std::function<void(const QString& failure)>;

/** Runs when the user cancels the pending power-off from the system's own warning of it. */
using CancelPowerOff = std::function<void()>;

/** Hears, on this thread, that the machine is about to sleep (`asleep` true) or that it woke (false). */
using SleepChange = std::function<void(bool asleep)>;

/** The Computer of TimedShutDown that names the machine this program runs on. */
inline const QString LocalComputer;

/** What the system made of a shutdown request, in one answer. */
struct ShutDownAnswer {
    /** Whether the system took the request (or kept one already pending, which goes ahead as asked). */
    bool accepted = false;
    /** When the shutdown the system holds now happens, where it tells; std::nullopt where it does not. */
    std::optional<QDateTime> moment;
    /** Whether the system kept the shutdown already pending, and its time, instead of the new request. */
    bool keptPending = false;
};

/** The operating-system services the windows use; one implementation per platform, chosen by the build. */
class System {
public:
    virtual ~System() = default;

    /**
     * Starts finding, off this thread, what the next status refresh asks (the addresses and the connection state),
     * so that a window being built need not wait for the system's answers; that refresh then takes them. Does
     * nothing where the answers come at once.
     */
    virtual void prefetchStatus() {}

    /** This PC's IPv4 addresses as dotted quads, in the order the system lists them; empty when none is found. */
    virtual QStringList getIPs() = 0;

    /**
     * The connection flags (core::ConnectionFlag bits) when the system reports an Internet connection;
     * std::nullopt when it reports none or cannot be asked.
     */
    virtual std::optional<quint32> connectedState() = 0;

    /** True when the system reports a connection; strKind gets its kind, or stays empty when unknown or none. */
    bool GetConnectionKind(QString& strKind);

    /**
     * Keeps the taskbar entry of `window` (the window that owns it) flashing, every `rateMs` where the platform
     * blinks it, for as long as the window lives, the platform's own way: this program is not woken for each flash.
     * Does nothing for a null window or where there is no taskbar.
     */
    virtual void keepFlashing(QWindow* window, int rateMs) = 0;

    /**
     * Calls `ring` once, on this thread, when the wall clock reaches `at` (milliseconds since the epoch; never, when
     * not given), or as soon as a wall-clock moment may no longer be where it was when the alarm was set: the clock
     * was set (by hand or by NTP), the machine resumed from suspend, or the time zone changed. Replaces the alarm
     * set before. Where the platform reports none of these changes it rings at `at` alone, so callers that must
     * notice a change check the clock on their own too.
     */
    virtual void setWallClockAlarm(std::optional<qint64> at, std::function<void()> ring) = 0;
    /** Takes the alarm down; it does not ring. */
    virtual void cancelWallClockAlarm() = 0;

    /**
     * Starts the command's program and returns at once, without waiting for it; `owner` is the window the
     * program's windows belong to. An empty string when the program started, otherwise why it could not. A
     * program that started reports to `finished`, later and on this thread, once it has ended (where the
     * platform cannot read its outcome, as soon as it started); one that could not start never does.
     */
    virtual QString launch(const core::DialCommand& command, QWindow* owner, DialFinished finished) = 0;

    /** Hands a link (such as "mailto:...") to the desktop's handler for it and returns at once. */
    virtual void openLink(const QString& link, QWindow* owner) = 0;

    /**
     * Asks the system to shut `Computer` down (restart it when `Reboot`) in `Time` seconds with the notice `Msg`,
     * closing applications without asking them when `Force`. First obtains the right to do so in three steps; a
     * step that fails is reported through `report` (which returns once the user has read it) and passed over,
     * and the request is made in every case. The answer says whether the system accepted it, and what it holds.
     */
    virtual ShutDownAnswer TimedShutDown(const QString& Computer, const QString& Msg, quint16 Time, bool Force,
                                         bool Reboot, const ReportFailure& report) = 0;

    /**
     * Cancels the shutdown pending on this machine. An empty string when none is pending any more (also when
     * none was), otherwise why the system did not cancel it.
     */
    virtual QString CancelShutDown() = 0;

    /** Whether a shutdown is pending on this machine; std::nullopt where the system cannot tell or be asked. */
    virtual std::optional<bool> shutDownPending() = 0;

    /**
     * Puts up the desktop's own warning of the pending power-off (`summary` says when, `body` is the request's
     * message), replacing the one shown before, with an action that calls `cancel`. Returns at once; does nothing
     * where the desktop has no such warning, or where the system shows its own.
     */
    virtual void showPowerOffWarning(const QString& summary, const QString& body, CancelPowerOff cancel) = 0;
    /** Takes that warning down, if one shows. */
    virtual void closePowerOffWarning() = 0;

    /**
     * While `reason` is not empty, keeps this PC from being put to sleep for idleness, the way the running desktop
     * honours, naming `reason` where the desktop lists what keeps the PC awake; an empty reason gives that back.
     * Only the sleep that idleness brings is held back: one the user asks for (the lid, the power button, the
     * desktop's Suspend) goes ahead at once and asks nothing more, and the screen still dims, blanks and locks.
     * Replaces the reason given before; what is held goes with the process, however it ends. Returns at once;
     * where nothing can be held it says so on standard error, and nothing else changes.
     */
    virtual void keepAwake(const QString& reason) = 0;

    /**
     * Tells `change` when the machine is about to sleep, early enough to act before it does, and when it woke:
     * at least while keepAwake holds a reason, where the platform tells of sleep at all. Replaces the one before.
     * A shutdown the system holds does not outlast the sleep: where the platform would keep it (and carry it out
     * the instant the machine wakes, however late), it is withdrawn before `change` hears of the sleep; it is
     * for the caller to ask again on waking.
     */
    virtual void watchSleep(SleepChange change) = 0;
};

/** The implementation for the platform this program was built for, bound to the machine's own services. */
std::unique_ptr<System> createSystem();

/**
 * Tunes this process for its start, first thing in main(): on Linux one heap for all threads (the helper threads'
 * few short jobs do not pay for an arena each), and fontconfig's configuration read on a thread of its own while the
 * application connects to the display. Nothing where the platform needs none; it cannot fail.
 */
void prepareProcess();

} // namespace os
