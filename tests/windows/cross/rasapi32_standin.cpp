// Stands in for Windows' rasapi32.dll in the tests under Wine (whose own is a stub): answers by entry name and
// records every call. Test-only; never shipped. Loaded beside the program with WINEDLLOVERRIDES=rasapi32=n.
//
// Entries: "Refused Login" fails with 691 and leaves a handle; "Missing Entry" fails with 623; "Mute Error" fails
// with a code that has no text; "Slow Line" connects after 4 s; "Stuck Line" connects but will not hang up (668);
// any other name connects at once.
//
// Record: the file ras.txt in the folder named by NOLVAR_RECORD_DIR, else beside this DLL; UTF-8 records ended
// by 0x1E, fields separated by 0x1F: "dial", the phone book ("(default)" for none), dwSize, entry, login, password,
// notifier type; "hangup", entry; "status", entry.

#include "system/windows/Utf8.h"

#include <windows.h>

#include <ras.h>
#include <raserror.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr DWORD NoTextError = 20000;

struct Connection {
    HRASCONN handle;
    std::wstring entry;
};

std::mutex lock;
std::vector<Connection> connections; // dialled and not hung up
std::vector<Connection> failedDials; // handles a failed dial left behind
std::size_t nextHandle = 0x100;

std::wstring recordPath()
{
    wchar_t folder[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"NOLVAR_RECORD_DIR", folder, MAX_PATH) == 0) {
        HMODULE self = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&recordPath), &self);
        GetModuleFileNameW(self, folder, MAX_PATH);
        *wcsrchr(folder, L'\\') = L'\0';
    }
    return std::wstring(folder) + L"\\ras.txt";
}

void record(const std::vector<std::string>& fields)
{
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i)
        line += (i ? "\x1f" : "") + fields[i];
    line += '\x1e';
    if (FILE* file = _wfopen(recordPath().c_str(), L"ab")) {
        std::fwrite(line.data(), 1, line.size(), file);
        std::fclose(file);
    }
}

HRASCONN newHandle()
{
    return reinterpret_cast<HRASCONN>(nextHandle++);
}

} // namespace

extern "C" {

DWORD WINAPI RasDialW(LPRASDIALEXTENSIONS, LPCWSTR phoneBook, LPRASDIALPARAMSW parameters, DWORD notifierType, LPVOID,
                      LPHRASCONN connection)
{
    if (!parameters || !connection)
        return ERROR_INVALID_PARAMETER;
    const std::wstring entry = parameters->szEntryName;
    record({"dial", phoneBook ? os::win32::narrow(phoneBook) : "(default)", std::to_string(parameters->dwSize),
            os::win32::narrow(entry), os::win32::narrow(parameters->szUserName),
            os::win32::narrow(parameters->szPassword), std::to_string(notifierType)});
    if (parameters->dwSize != sizeof(RASDIALPARAMSW))
        return ERROR_INVALID_SIZE;
    if (entry == L"Slow Line")
        Sleep(4000);
    const std::lock_guard guard(lock);
    if (entry == L"Missing Entry")
        return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
    *connection = newHandle();
    if (entry == L"Refused Login" || entry == L"Mute Error") {
        failedDials.push_back({*connection, entry});
        return entry == L"Refused Login" ? ERROR_AUTHENTICATION_FAILURE : NoTextError;
    }
    connections.push_back({*connection, entry});
    return ERROR_SUCCESS;
}

DWORD WINAPI RasEnumConnectionsW(LPRASCONNW buffer, LPDWORD bytes, LPDWORD count)
{
    if (!bytes || !count)
        return ERROR_INVALID_PARAMETER;
    const std::lock_guard guard(lock);
    const DWORD needed = static_cast<DWORD>(connections.size() * sizeof(RASCONNW));
    if (buffer && buffer->dwSize != sizeof(RASCONNW))
        return ERROR_INVALID_SIZE;
    if (!buffer || *bytes < needed) {
        *bytes = needed;
        *count = 0;
        return connections.empty() ? ERROR_SUCCESS : ERROR_BUFFER_TOO_SMALL;
    }
    for (std::size_t i = 0; i < connections.size(); ++i) {
        RASCONNW& out = buffer[i];
        ZeroMemory(&out, sizeof out);
        out.dwSize = sizeof(RASCONNW);
        out.hrasconn = connections[i].handle;
        wcsncpy(out.szEntryName, connections[i].entry.c_str(), RAS_MaxEntryName);
    }
    *count = static_cast<DWORD>(connections.size());
    *bytes = needed;
    return ERROR_SUCCESS;
}

DWORD WINAPI RasHangUpW(HRASCONN connection)
{
    const std::lock_guard guard(lock);
    for (auto* list : {&connections, &failedDials}) {
        const auto found =
            std::find_if(list->begin(), list->end(), [&](const Connection& c) { return c.handle == connection; });
        if (found == list->end())
            continue;
        record({"hangup", os::win32::narrow(found->entry)});
        if (found->entry == L"Stuck Line")
            return ERROR_NO_CONNECTION;
        list->erase(found);
        return ERROR_SUCCESS;
    }
    return ERROR_INVALID_HANDLE;
}

DWORD WINAPI RasGetConnectStatusW(HRASCONN connection, LPRASCONNSTATUSW status)
{
    if (!status)
        return ERROR_INVALID_PARAMETER;
    const std::lock_guard guard(lock);
    for (const Connection& c : connections) {
        if (c.handle == connection) {
            status->rasconnstate = RASCS_Connected;
            status->dwError = 0;
            return ERROR_SUCCESS;
        }
    }
    return ERROR_INVALID_HANDLE;
}

DWORD WINAPI RasGetErrorStringW(UINT code, LPWSTR buffer, DWORD size)
{
    const wchar_t* text = nullptr;
    switch (code) {
    case ERROR_AUTHENTICATION_FAILURE:
        text = L"The user name or password is not valid on this server.\r\n";
        break;
    case ERROR_CANNOT_FIND_PHONEBOOK_ENTRY:
        text = L"The phone book entry for this connection cannot be found.\r\n";
        break;
    case ERROR_NO_CONNECTION:
        text = L"The connection was ended.\r\n";
        break;
    default:
        return ERROR_INVALID_PARAMETER;
    }
    if (!buffer || size <= wcslen(text))
        return ERROR_INSUFFICIENT_BUFFER;
    wcscpy(buffer, text);
    return ERROR_SUCCESS;
}

} // extern "C"
