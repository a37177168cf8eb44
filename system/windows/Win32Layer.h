#pragma once

// The Win32 calls behind the Windows system layer, in plain C++ so that they build and run without Qt
// (the cross-build check runs them under Wine). Texts are UTF-8 here and UTF-16 towards Windows.

#include "Utf8.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os::win32 {

/** A window handle (HWND) or null; kept opaque so that this header needs no <windows.h>. */
using WindowHandle = void*;

/** The IPv4 addresses of this PC's host name, in resolver order, as dotted quads; empty when unresolved. */
std::vector<std::string> getIPs();

/** The flags of InternetGetConnectedState; std::nullopt when it reports no connection or fails. */
std::optional<std::uint32_t> connectedState();

/**
 * Has Windows flash the taskbar entry of `window` every `rateMs`, on and on, until told to stop (FlashWindowEx with
 * FLASHW_TRAY | FLASHW_TIMER and no count); nothing for a null handle.
 */
void flashContinuously(WindowHandle window, unsigned rateMs);

/** A waitable timer (a HANDLE, signalled when it expires) or null; kept opaque like WindowHandle. */
using TimerHandle = void*;

/** A waitable timer, unset; null when the system makes none. */
TimerHandle createWallClockTimer();
/** Sets `timer` to expire at the wall-clock instant `msSinceUnixEpoch` (UTC); true when the system took it. */
bool setWallClockTimer(TimerHandle timer, std::int64_t msSinceUnixEpoch);
/** Stops the timer. */
void cancelWallClockTimer(TimerHandle timer);
void closeWallClockTimer(TimerHandle timer);

/**
 * Whether a window message (a MSG) says that wall-clock instants may have moved: the system time or the time zone
 * was changed (WM_TIMECHANGE), or the machine resumed from sleep or hibernation (WM_POWERBROADCAST).
 */
bool isClockChange(const void* message);

/** What a window message (a MSG) says of sleep: the machine is about to sleep (PBT_APMSUSPEND), or it woke. */
enum class PowerChange { None, Suspending, Resumed };
PowerChange powerChange(const void* message);

/** A power request (a HANDLE) or null; kept opaque like WindowHandle. */
using PowerRequestHandle = void*;

/**
 * Keeps the system from sleeping for idleness (PowerSetRequest with PowerRequestSystemRequired), listing `reason`
 * where powercfg /requests shows who holds it; the lid, the power button and the Start menu's Sleep still work.
 * Where the system makes no power requests, the calling thread's execution state holds it instead (with no reason
 * to show), until released on that thread. Null when the system refused both.
 */
PowerRequestHandle requestSystemAwake(const std::string& reason);
/** Clears the request and closes it; nothing for null. */
void releasePowerRequest(PowerRequestHandle request);

/** What ShellExecuteW is asked to do; empty texts are passed as null. */
struct ShellRequest {
    std::string verb;
    std::string file;
    std::string parameters;
    std::string directory;
    int showCommand = 1;
};

/** Hands the request to the shell and returns at once: empty when it started, else why not (in the system's words). */
std::string shellExecute(WindowHandle owner, const ShellRequest& request);

/** Shows a failure and returns once the user has read it. */
using Report = std::function<void(const std::string& message)>;

/**
 * Enables the shutdown privilege in this process's token: opens the token, looks the privilege up, adjusts the
 * token. A step that fails is reported (with the texts of system/ShutdownMessages.h) and the rest passed over.
 */
void enableShutdownPrivilege(const Report& report);

/** What the system made of a shutdown request. */
enum class ShutdownAnswer {
    Refused,
    Accepted,
    /** A shutdown was already in progress: that one, and its time, stand. */
    EarlierStands,
};

/** InitiateSystemShutdownW; an empty `computer` is this machine. */
ShutdownAnswer requestShutdown(const std::string& computer, const std::string& message, std::uint16_t seconds,
                               bool force, bool reboot);

/** enableShutdownPrivilege, then requestShutdown in every case. */
ShutdownAnswer timedShutDown(const std::string& computer, const std::string& message, std::uint16_t seconds, bool force,
                             bool reboot, const Report& report);

/** AbortSystemShutdownW on this machine: empty when no shutdown is in progress any more, else why not. */
std::string abortShutdown();

/** True when this process runs under Wine (whose InitiateSystemShutdownW does nothing). */
bool runningUnderWine();

} // namespace os::win32
