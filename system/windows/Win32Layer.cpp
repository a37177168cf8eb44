#include "Win32Layer.h"

#include "system/ShutdownMessages.h"

// Winsock's header must come before <windows.h>, which would otherwise pull in the obsolete winsock.h.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <shellapi.h>
#include <wininet.h>

#include <algorithm>

namespace os::win32 {

namespace {

// Access to the token: TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY.
constexpr DWORD TokenAccess = 0x28;

// The host name with its terminating zero; a DNS label is at most 63 characters.
constexpr int HostNameBuffer = 64;

// Null for an empty text: the Win32 calls read a null pointer as "not given".
const wchar_t* orNull(const std::wstring& text)
{
    return text.empty() ? nullptr : text.c_str();
}

std::string systemMessage(DWORD code)
{
    wchar_t* buffer = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length ? std::wstring(buffer, length) : std::wstring();
    LocalFree(buffer);
    while (!text.empty() &&
           (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' || text.back() == L'.'))
        text.pop_back();
    if (text.empty())
        return "error " + std::to_string(code);
    return narrow(text);
}

class SocketsLayer {
public:
    SocketsLayer()
    {
        WSADATA data;
        m_started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~SocketsLayer()
    {
        if (m_started)
            WSACleanup();
    }
    SocketsLayer(const SocketsLayer&) = delete;
    SocketsLayer& operator=(const SocketsLayer&) = delete;

private:
    bool m_started = false;
};

} // namespace

std::vector<std::string> getIPs()
{
    const SocketsLayer sockets;
    std::vector<std::string> addresses;
    char name[HostNameBuffer] = {};
    if (gethostname(name, HostNameBuffer) != 0)
        return addresses;

    addrinfo hints = {};
    hints.ai_family = AF_INET;
    // One entry per address, not one per socket type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0)
        return addresses;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text))
            addresses.emplace_back(text);
    }
    freeaddrinfo(found);
    return addresses;
}

std::optional<std::uint32_t> connectedState()
{
    DWORD flags = 0;
    if (!InternetGetConnectedState(&flags, 0))
        return std::nullopt;
    return static_cast<std::uint32_t>(flags);
}

void flashContinuously(WindowHandle window, unsigned rateMs)
{
    if (!window)
        return;
    FLASHWINFO flash{};
    flash.cbSize = sizeof flash;
    flash.hwnd = static_cast<HWND>(window);
    flash.dwFlags = FLASHW_TRAY | FLASHW_TIMER;
    flash.uCount = 0;
    flash.dwTimeout = rateMs;
    FlashWindowEx(&flash);
}

TimerHandle createWallClockTimer()
{
    // A synchronization timer: the wait that sees it signalled unsignals it.
    return CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
}

bool setWallClockTimer(TimerHandle timer, std::int64_t msSinceUnixEpoch)
{
    // A positive due time is absolute: 100 ns units since 1601-01-01 UTC, which Windows moves with the system time
    // when that is set. Setting it also unsignals a timer that expired unseen.
    constexpr std::int64_t UnixEpochFrom1601Ms = 11644473600000;
    LARGE_INTEGER due{};
    due.QuadPart = (std::max<std::int64_t>(msSinceUnixEpoch, 0) + UnixEpochFrom1601Ms) * 10000;
    return timer && SetWaitableTimer(static_cast<HANDLE>(timer), &due, 0, nullptr, nullptr, FALSE);
}

void cancelWallClockTimer(TimerHandle timer)
{
    if (timer)
        CancelWaitableTimer(static_cast<HANDLE>(timer));
}

void closeWallClockTimer(TimerHandle timer)
{
    if (timer)
        CloseHandle(static_cast<HANDLE>(timer));
}

bool isClockChange(const void* message)
{
    const auto* msg = static_cast<const MSG*>(message);
    return msg->message == WM_TIMECHANGE ||
           (msg->message == WM_POWERBROADCAST &&
            (msg->wParam == PBT_APMRESUMEAUTOMATIC || msg->wParam == PBT_APMRESUMESUSPEND));
}

PowerChange powerChange(const void* message)
{
    const auto* msg = static_cast<const MSG*>(message);
    if (msg->message != WM_POWERBROADCAST)
        return PowerChange::None;
    switch (msg->wParam) {
    case PBT_APMSUSPEND:
        return PowerChange::Suspending;
    case PBT_APMRESUMEAUTOMATIC:
    case PBT_APMRESUMESUSPEND:
        return PowerChange::Resumed;
    default:
        return PowerChange::None;
    }
}

namespace {

// Stands for the calling thread's execution state, where the system makes no power requests; each hold that stands
// is counted, as a power request is a handle of its own.
char threadExecutionState;
int executionStateHolds = 0;

} // namespace

PowerRequestHandle requestSystemAwake(const std::string& reason)
{
    std::wstring text = widen(reason);
    REASON_CONTEXT context{};
    context.Version = POWER_REQUEST_CONTEXT_VERSION;
    context.Flags = POWER_REQUEST_CONTEXT_SIMPLE_STRING;
    context.Reason.SimpleReasonString = text.data();
    HANDLE request = PowerCreateRequest(&context);
    if (request != INVALID_HANDLE_VALUE && request) {
        if (PowerSetRequest(request, PowerRequestSystemRequired))
            return request;
        CloseHandle(request);
    }
    // Without power requests (Wine has none), the same hold without its reason: the thread's execution state,
    // which lasts while the thread does.
    if (SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED) == 0)
        return nullptr;
    ++executionStateHolds;
    return &threadExecutionState;
}

void releasePowerRequest(PowerRequestHandle request)
{
    if (!request)
        return;
    if (request == &threadExecutionState) {
        if (--executionStateHolds == 0)
            SetThreadExecutionState(ES_CONTINUOUS);
        return;
    }
    PowerClearRequest(request, PowerRequestSystemRequired);
    CloseHandle(request);
}

std::string shellExecute(WindowHandle owner, const ShellRequest& request)
{
    const std::wstring verb = widen(request.verb);
    const std::wstring file = widen(request.file);
    const std::wstring parameters = widen(request.parameters);
    const std::wstring directory = widen(request.directory);
    SetLastError(ERROR_SUCCESS);
    const HINSTANCE result = ShellExecuteW(static_cast<HWND>(owner), orNull(verb), file.c_str(), orNull(parameters),
                                           orNull(directory), request.showCommand);
    // Values above 32 mean the program started; below, the value is an error code of its own.
    const auto code = reinterpret_cast<INT_PTR>(result);
    if (code > 32)
        return {};
    const DWORD error = GetLastError();
    return "Cannot start " + request.file + ": " + systemMessage(error ? error : static_cast<DWORD>(code)) + ".";
}

void enableShutdownPrivilege(const Report& report)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TokenAccess, &token)) {
        report(CannotOpenToken);
        return;
    }
    TOKEN_PRIVILEGES privileges = {};
    if (!LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid)) {
        CloseHandle(token);
        report(CannotFindPrivilege);
        return;
    }
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    // AdjustTokenPrivileges succeeds even when it could not assign the privilege; only the last error says so.
    AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    const DWORD error = GetLastError();
    CloseHandle(token);
    if (error != ERROR_SUCCESS)
        report(CannotAdjustPrivileges);
}

ShutdownAnswer requestShutdown(const std::string& computer, const std::string& message, std::uint16_t seconds,
                               bool force, bool reboot)
{
    std::wstring machine = widen(computer);
    std::wstring notice = widen(message);
    if (InitiateSystemShutdownW(machine.empty() ? nullptr : machine.data(), notice.data(), seconds, force, reboot))
        return ShutdownAnswer::Accepted;
    // Windows keeps the first request and refuses the next ones while it counts down.
    return GetLastError() == ERROR_SHUTDOWN_IN_PROGRESS ? ShutdownAnswer::EarlierStands : ShutdownAnswer::Refused;
}

ShutdownAnswer timedShutDown(const std::string& computer, const std::string& message, std::uint16_t seconds, bool force,
                             bool reboot, const Report& report)
{
    enableShutdownPrivilege(report);
    return requestShutdown(computer, message, seconds, force, reboot);
}

std::string abortShutdown()
{
    // Needs the shutdown privilege, which the request enabled in this process's token.
    if (AbortSystemShutdownW(nullptr))
        return {};
    const DWORD error = GetLastError();
    if (error == ERROR_NO_SHUTDOWN_IN_PROGRESS)
        return {};
    return "Cannot cancel the shutdown: " + systemMessage(error) + ".";
}

bool runningUnderWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

} // namespace os::win32
