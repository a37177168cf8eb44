#include "RasDial.h"

#include "Win32Layer.h"

#include <windows.h>

#include <ras.h>
#include <raserror.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace os::win32 {

namespace {

// RasGetErrorString's texts fit in 512 characters.
constexpr DWORD ErrorTextLength = 512;
// After RasHangUp the port takes a moment to be free again; RAS's own advice is to wait for the handle to go.
constexpr DWORD HangUpWaitMs = 3000;
constexpr DWORD HangUpPollMs = 50;

// The SDK names its structures with macros that expand to "struct tag...": aliases read as plain types.
using DialParameters = RASDIALPARAMSW;
using ConnectionEntry = RASCONNW;
using ConnectionStatus = RASCONNSTATUSW;

template <typename Function> Function resolve(HMODULE library, const char* name)
{
    // GetProcAddress's type is a placeholder; the conversion through void(*)() says so to the compiler.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

// The RAS functions this program uses, from rasapi32.dll loaded at first use: most starts never dial.
struct RasApi {
    decltype(&RasDialW) dial = nullptr;
    decltype(&RasEnumConnectionsW) enumerate = nullptr;
    decltype(&RasHangUpW) hangUp = nullptr;
    decltype(&RasGetConnectStatusW) status = nullptr;
    decltype(&RasGetErrorStringW) errorString = nullptr;

    bool complete() const { return dial && enumerate && hangUp && status && errorString; }
};

// Empty `failure` and the functions, or why RAS cannot be used. Loaded once, by whichever thread comes first.
const RasApi* rasApi(std::string& failure)
{
    static const RasApi api = [] {
        RasApi found;
        if (const HMODULE library = LoadLibraryW(L"rasapi32.dll")) {
            found.dial = resolve<decltype(found.dial)>(library, "RasDialW");
            found.enumerate = resolve<decltype(found.enumerate)>(library, "RasEnumConnectionsW");
            found.hangUp = resolve<decltype(found.hangUp)>(library, "RasHangUpW");
            found.status = resolve<decltype(found.status)>(library, "RasGetConnectStatusW");
            found.errorString = resolve<decltype(found.errorString)>(library, "RasGetErrorStringW");
        }
        return found;
    }();
    if (!api.complete()) {
        failure = "the Remote Access Service (rasapi32.dll) is not available";
        return nullptr;
    }
    return &api;
}

std::string errorText(const RasApi& api, DWORD code)
{
    wchar_t text[ErrorTextLength] = {};
    if (api.errorString(static_cast<UINT>(code), text, ErrorTextLength) != ERROR_SUCCESS || !text[0])
        return "error " + std::to_string(code);
    std::wstring trimmed(text);
    while (!trimmed.empty() && (trimmed.back() == L'\r' || trimmed.back() == L'\n' || trimmed.back() == L' '))
        trimmed.pop_back();
    return narrow(trimmed);
}

template <std::size_t N> bool copyInto(wchar_t (&buffer)[N], const std::wstring& text)
{
    if (text.size() >= N)
        return false;
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = L'\0';
    return true;
}

void wipe(void* data, std::size_t size)
{
    SecureZeroMemory(data, size);
}

void wipe(std::wstring& text)
{
    wipe(text.data(), text.size() * sizeof(wchar_t));
    text.clear();
}

void wipe(std::string& text)
{
    wipe(text.data(), text.size());
    text.clear();
}

// Hangs `connection` up and waits until RAS has let go of it. Empty, or why it would not go.
std::string hangUp(const RasApi& api, HRASCONN connection)
{
    const DWORD result = api.hangUp(connection);
    if (result != ERROR_SUCCESS)
        return errorText(api, result);
    ConnectionStatus status = {};
    for (DWORD waited = 0; waited < HangUpWaitMs; waited += HangUpPollMs) {
        status.dwSize = sizeof status;
        if (api.status(connection, &status) == ERROR_INVALID_HANDLE)
            break;
        Sleep(HangUpPollMs);
    }
    return {};
}

} // namespace

std::string rasDial(const std::string& entry, const std::string& user, std::string& password)
{
    std::wstring secret = widen(password);
    wipe(password);
    std::string failure;
    const RasApi* api = rasApi(failure);
    if (entry.empty())
        failure = "the connection name is empty";
    if (!api || !failure.empty()) {
        wipe(secret);
        return failure;
    }

    auto parameters = std::make_unique<DialParameters>();
    ZeroMemory(parameters.get(), sizeof(DialParameters));
    parameters->dwSize = sizeof(DialParameters);
    const bool fits = copyInto(parameters->szEntryName, widen(entry)) &&
                      copyInto(parameters->szUserName, widen(user)) && copyInto(parameters->szPassword, secret);
    wipe(secret);
    if (!fits) {
        wipe(parameters.get(), sizeof(DialParameters));
        return "a field is longer than Windows allows";
    }

    HRASCONN connection = nullptr;
    // No phone book: the user's default one. No notifier: RasDial returns once the line is up or has failed.
    const DWORD result = api->dial(nullptr, nullptr, parameters.get(), 0, nullptr, &connection);
    wipe(parameters.get(), sizeof(DialParameters));
    if (result == ERROR_SUCCESS)
        return {};
    // Whatever handle a failed dial stored must be hung up, or the port stays taken.
    if (connection)
        hangUp(*api, connection);
    return errorText(*api, result);
}

std::string rasHangUpAll()
{
    std::string failure;
    const RasApi* api = rasApi(failure);
    if (!api)
        return failure;

    // A first call without a buffer says how large one must be.
    DWORD bytes = 0;
    DWORD count = 0;
    std::vector<ConnectionEntry> connections;
    DWORD result = api->enumerate(nullptr, &bytes, &count);
    while (result == ERROR_BUFFER_TOO_SMALL) {
        const std::size_t room = (bytes + sizeof(ConnectionEntry) - 1) / sizeof(ConnectionEntry);
        connections.assign(std::max<std::size_t>(1, room), ConnectionEntry{});
        connections[0].dwSize = sizeof(ConnectionEntry);
        bytes = static_cast<DWORD>(connections.size() * sizeof(ConnectionEntry));
        result = api->enumerate(connections.data(), &bytes, &count);
    }
    if (result != ERROR_SUCCESS)
        return errorText(*api, result);
    if (count == 0)
        return "nothing to hang up";

    std::string failures;
    for (DWORD i = 0; i < count && i < connections.size(); ++i) {
        const std::string why = hangUp(*api, connections[i].hrasconn);
        if (!why.empty())
            failures += (failures.empty() ? "" : "; ") + narrow(connections[i].szEntryName) + ": " + why;
    }
    return failures;
}

bool runDetached(std::function<void()> work)
{
    auto* job = new std::function<void()>(std::move(work));
    const auto run = [](void* parameter) -> DWORD {
        const std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(parameter));
        (*owned)();
        return 0;
    };
    const HANDLE thread = CreateThread(nullptr, 0, run, job, 0, nullptr);
    if (!thread) {
        delete job;
        return false;
    }
    CloseHandle(thread);
    return true;
}

} // namespace os::win32
